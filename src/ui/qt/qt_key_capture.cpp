/*
 * Turns Qt key and mouse events into the capture's codes. Start installs an event filter on the
 * application and Stop removes it. While installed, the filter consumes shortcut overrides and key
 * presses and releases, and mouse button events when the capture wants them, delivering each
 * through CKeyCapture. QtVirtualKey prefers the platform's physical key code and falls back on
 * FromQtKey, which tries the keypad table, then the digit, letter and function key ranges, then
 * the general table. lastClick_ is the only state carried from one event to the next.
 */
#include "ui/qt/qt_key_capture.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <utility>

#include "ui/kernel_key_codes.h"

namespace dui {
namespace {

// Qt keys that are not letters, digits or function keys.
constexpr std::pair<int, uint16_t> kQtKeys[] = {
    {Qt::Key_Escape, 0x1B},
    {Qt::Key_Tab, 0x09},
    {Qt::Key_Backtab, 0x09},
    {Qt::Key_Backspace, 0x08},
    {Qt::Key_Return, 0x0D},
    {Qt::Key_Insert, 0x2D},
    {Qt::Key_Delete, 0x2E},
    {Qt::Key_Pause, 0x13},
    {Qt::Key_Print, 0x2C},
    {Qt::Key_Home, 0x24},
    {Qt::Key_End, 0x23},
    {Qt::Key_Left, 0x25},
    {Qt::Key_Up, 0x26},
    {Qt::Key_Right, 0x27},
    {Qt::Key_Down, 0x28},
    {Qt::Key_PageUp, 0x21},
    {Qt::Key_PageDown, 0x22},
    {Qt::Key_Shift, 0xA0},
    {Qt::Key_Control, 0xA2},
    {Qt::Key_Meta, 0x5B},
    {Qt::Key_Alt, 0xA4},
    {Qt::Key_AltGr, 0xA5},
    {Qt::Key_CapsLock, 0x14},
    {Qt::Key_NumLock, 0x90},
    {Qt::Key_ScrollLock, 0x91},
    {Qt::Key_Space, 0x20},
    {Qt::Key_Minus, 0xBD},
    {Qt::Key_Equal, 0xBB},
    {Qt::Key_BracketLeft, 0xDB},
    {Qt::Key_BracketRight, 0xDD},
    {Qt::Key_Backslash, 0xDC},
    {Qt::Key_Semicolon, 0xBA},
    {Qt::Key_Apostrophe, 0xDE},
    {Qt::Key_QuoteLeft, 0xC0},
    {Qt::Key_Comma, 0xBC},
    {Qt::Key_Period, 0xBE},
    {Qt::Key_Slash, 0xBF},
    {Qt::Key_Menu, 0x5D},
    {Qt::Key_VolumeDown, 0xAE},
    {Qt::Key_VolumeMute, 0xAD},
    {Qt::Key_VolumeUp, 0xAF},
    {Qt::Key_MediaPlay, 0xB3},
    {Qt::Key_MediaTogglePlayPause, 0xB3},
    {Qt::Key_MediaStop, 0xB2},
    {Qt::Key_MediaPrevious, 0xB1},
    {Qt::Key_MediaNext, 0xB0},
    {Qt::Key_HomePage, 0xAC},
    {Qt::Key_Search, 0xAA},
    {Qt::Key_LaunchMail, 0xB4},
    {Qt::Key_Favorites, 0xAB},
    {Qt::Key_Back, 0xA6},
    {Qt::Key_Forward, 0xA7},
    {Qt::Key_Refresh, 0xA8},
    {Qt::Key_Stop, 0xA9},
    {Qt::Key_Calculator, 0xB7},
    {Qt::Key_PowerOff, 259},
    {Qt::Key_Sleep, 260},
    {Qt::Key_WakeUp, 261},
};

// The keypad's keys by their Qt key while the keypad modifier is set.
constexpr std::pair<int, uint16_t> kQtKeypadKeys[] = {
    {Qt::Key_Enter, 262},   {Qt::Key_Slash, 0x6F},  {Qt::Key_Asterisk, 0x6A}, {Qt::Key_Minus, 0x6D},
    {Qt::Key_Plus, 0x6B},   {Qt::Key_Period, 0x6E}, {Qt::Key_Comma, 0x6C},    {Qt::Key_Insert, 0x60},
    {Qt::Key_End, 0x61},    {Qt::Key_Down, 0x62},   {Qt::Key_PageDown, 0x63}, {Qt::Key_Left, 0x64},
    {Qt::Key_Clear, 0x65},  {Qt::Key_Right, 0x66},  {Qt::Key_Home, 0x67},     {Qt::Key_Up, 0x68},
    {Qt::Key_PageUp, 0x69}, {Qt::Key_Delete, 0x6E},
};

// Linear search for the first pair whose key matches; 0 when none does, which callers read as no
// code at all.
template <typename Table, typename Key>
uint32_t Look(const Table& table, Key key) {
  for (const auto& [from, to] : table) {
    if (from == key) return to;
  }
  return 0;
}

uint32_t FromQtKey(int key, bool keypad) {
  // Checked before the plain ranges so a keypad digit or operator gets its own code: Qt::Key_5
  // with the keypad modifier gives 0x60 + 5 = 0x65, without it the Qt value 0x35.
  if (keypad) {
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return 0x60 + static_cast<uint32_t>(key - Qt::Key_0);
    if (const uint32_t code = Look(kQtKeypadKeys, key)) return code;
  }
  if (key == Qt::Key_Enter) return 262;
  // Qt numbers its digit and letter keys as their uppercase ASCII characters, so the Qt value is
  // already the code.
  if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z))
    return static_cast<uint32_t>(key);
  // F1 to F24 are consecutive in Qt: F3 gives 0x70 + 2 = 0x72.
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return 0x70 + static_cast<uint32_t>(key - Qt::Key_F1);
  return Look(kQtKeys, key);
}

// Mouse buttons as captures number them.
constexpr std::pair<int, uint8_t> kQtMouseButtons[] = {
    {Qt::LeftButton, kCapturedLeft}, {Qt::RightButton, kCapturedRight},     {Qt::MiddleButton, kCapturedMiddle},
    {Qt::BackButton, kCapturedBack}, {Qt::ForwardButton, kCapturedForward},
};

// Only on xcb and wayland is nativeScanCode read as a key code that QtVirtualKey turns into a
// kernel code.
bool PlatformGivesKeyCodes() {
  const QString platform = QGuiApplication::platformName();
  return platform.startsWith(QStringLiteral("xcb")) || platform.startsWith(QStringLiteral("wayland"));
}

}  // namespace

uint32_t QtVirtualKey(const QKeyEvent& event, bool platformKeyCodes) {
  constexpr quint32 kKernelOffset = 8;
  const quint32 scanCode = event.nativeScanCode();
  // Guards the subtraction and the 16-bit cast: a scan code of 8 or less, or one too large, skips
  // the physical lookup; 10 becomes kernel code 2. A kernel code the table does not know (0) also
  // falls through to the Qt key.
  if (platformKeyCodes && scanCode > kKernelOffset && scanCode - kKernelOffset <= UINT16_MAX) {
    if (const uint32_t code = VirtualKeyOfKernelCode(static_cast<uint16_t>(scanCode - kKernelOffset))) return code;
  }
  return FromQtKey(event.key(), event.modifiers().testFlag(Qt::KeypadModifier));
}

QtKeyCapture::QtKeyCapture() { CKeyCapture::SetBackend(this); }

QtKeyCapture::~QtKeyCapture() {
  CKeyCapture::SetBackend(nullptr);
  Stop();
}

void QtKeyCapture::Start() {
  // Without an application there is nothing to filter on; installed_ keeps a second Start from
  // installing the filter twice.
  if (installed_ || !QCoreApplication::instance()) return;
  QCoreApplication::instance()->installEventFilter(this);
  installed_ = true;
}

void QtKeyCapture::Stop() {
  if (!installed_) return;
  // The application may already be gone; then only the flag is reset.
  if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
  installed_ = false;
}

bool QtKeyCapture::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::ShortcutOverride:
      // No shortcut of the program acts on a key being captured.
      event->accept();
      return true;
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      // The key source delivers them; the windows still do not get them.
      if (CKeyCapture::KeysFromSource()) return true;
      const auto* key = static_cast<const QKeyEvent*>(event);
      // A held key repeats; the capture wants the key once.
      if (key->isAutoRepeat()) return CKeyCapture::IsActive();
      const uint32_t code = QtVirtualKey(*key, PlatformGivesKeyCodes());
      // A key with no code is swallowed while a capture is active and passed on otherwise, like a
      // repeat.
      if (code == 0) return CKeyCapture::IsActive();
      // Delivery's answer decides whether the windows still see the key.
      return CKeyCapture::Deliver({code, event->type() == QEvent::KeyPress});
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease: {
      // Mouse events go on to their widgets unless the capture asks for buttons.
      if (!CKeyCapture::WantsMouseButtons()) break;
      const auto* mouse = static_cast<const QMouseEvent*>(event);
      // A button not in the table looks up as 0 and is passed on untouched; a double click counts
      // as a press.
      const auto button = static_cast<uint8_t>(Look(kQtMouseButtons, static_cast<int>(mouse->button())));
      const bool pressed = event->type() != QEvent::MouseButtonRelease;
      // A click reaches its window, then its widget and the widget's
      // parents, each time with the same time stamp: heard once.
      const HeardClick heard{mouse->timestamp(), button, pressed};
      if (button == 0 || heard == lastClick_) break;
      lastClick_ = heard;
      return CKeyCapture::Deliver({0, pressed, button});
    }
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace dui
