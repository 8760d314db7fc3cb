#include "ui/qt/qt_key_capture.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <utility>

namespace dui {
namespace {

// Kernel key codes (linux/input-event-codes.h) to virtual-key codes; the
// program numbers the keypad's Enter 262.
constexpr std::pair<uint16_t, uint16_t> kKernelKeys[] = {
    {1, 0x1B},   {2, 0x31},   {3, 0x32},   {4, 0x33},   {5, 0x34},   {6, 0x35},   {7, 0x36},   {8, 0x37},   {9, 0x38},
    {10, 0x39},  {11, 0x30},  {12, 0xBD},  {13, 0xBB},  {14, 0x08},  {15, 0x09},  {16, 'Q'},   {17, 'W'},   {18, 'E'},
    {19, 'R'},   {20, 'T'},   {21, 'Y'},   {22, 'U'},   {23, 'I'},   {24, 'O'},   {25, 'P'},   {26, 0xDB},  {27, 0xDD},
    {28, 0x0D},  {29, 0xA2},  {30, 'A'},   {31, 'S'},   {32, 'D'},   {33, 'F'},   {34, 'G'},   {35, 'H'},   {36, 'J'},
    {37, 'K'},   {38, 'L'},   {39, 0xBA},  {40, 0xDE},  {41, 0xC0},  {42, 0xA0},  {43, 0xDC},  {44, 'Z'},   {45, 'X'},
    {46, 'C'},   {47, 'V'},   {48, 'B'},   {49, 'N'},   {50, 'M'},   {51, 0xBC},  {52, 0xBE},  {53, 0xBF},  {54, 0xA1},
    {55, 0x6A},  {56, 0xA4},  {57, 0x20},  {58, 0x14},  {59, 0x70},  {60, 0x71},  {61, 0x72},  {62, 0x73},  {63, 0x74},
    {64, 0x75},  {65, 0x76},  {66, 0x77},  {67, 0x78},  {68, 0x79},  {69, 0x90},  {70, 0x91},  {71, 0x67},  {72, 0x68},
    {73, 0x69},  {74, 0x6D},  {75, 0x64},  {76, 0x65},  {77, 0x66},  {78, 0x6B},  {79, 0x61},  {80, 0x62},  {81, 0x63},
    {82, 0x60},  {83, 0x6E},  {86, 0xE2},  {87, 0x7A},  {88, 0x7B},  {89, 0xC1},  {92, 0x1C},  {93, 0x15},  {94, 0x1D},
    {95, 0x6C},  {96, 262},   {97, 0xA3},  {98, 0x6F},  {99, 0x2C},  {100, 0xA5}, {102, 0x24}, {103, 0x26}, {104, 0x21},
    {105, 0x25}, {106, 0x27}, {107, 0x23}, {108, 0x28}, {109, 0x22}, {110, 0x2D}, {111, 0x2E}, {113, 0xAD}, {114, 0xAE},
    {115, 0xAF}, {116, 259},  {119, 0x13}, {121, 0x6C}, {122, 0x16}, {123, 0x19}, {125, 0x5B}, {126, 0x5C}, {127, 0x5D},
    {140, 0xB7}, {142, 260},  {143, 261},  {155, 0xB4}, {156, 0xAB}, {157, 0xB6}, {158, 0xA6}, {159, 0xA7}, {163, 0xB0},
    {164, 0xB3}, {165, 0xB1}, {166, 0xB2}, {172, 0xAC}, {173, 0xA8}, {217, 0xAA}, {226, 0xB5}, {128, 0xA9},
};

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

template <typename Table, typename Key>
uint32_t Look(const Table& table, Key key) {
  for (const auto& [from, to] : table) {
    if (from == key) return to;
  }
  return 0;
}

uint32_t FromQtKey(int key, bool keypad) {
  if (keypad) {
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return 0x60 + static_cast<uint32_t>(key - Qt::Key_0);
    if (const uint32_t code = Look(kQtKeypadKeys, key)) return code;
  }
  if (key == Qt::Key_Enter) return 262;
  if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z))
    return static_cast<uint32_t>(key);
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return 0x70 + static_cast<uint32_t>(key - Qt::Key_F1);
  return Look(kQtKeys, key);
}

// Mouse buttons as captures number them.
constexpr std::pair<int, uint8_t> kQtMouseButtons[] = {
    {Qt::LeftButton, kCapturedLeft}, {Qt::RightButton, kCapturedRight},     {Qt::MiddleButton, kCapturedMiddle},
    {Qt::BackButton, kCapturedBack}, {Qt::ForwardButton, kCapturedForward},
};

bool PlatformGivesKeyCodes() {
  const QString platform = QGuiApplication::platformName();
  return platform.startsWith(QStringLiteral("xcb")) || platform.startsWith(QStringLiteral("wayland"));
}

}  // namespace

uint32_t QtVirtualKey(const QKeyEvent& event, bool platformKeyCodes) {
  constexpr quint32 kKernelOffset = 8;
  if (platformKeyCodes && event.nativeScanCode() > kKernelOffset) {
    if (const uint32_t code = Look(kKernelKeys, event.nativeScanCode() - kKernelOffset)) return code;
  }
  return FromQtKey(event.key(), event.modifiers().testFlag(Qt::KeypadModifier));
}

QtKeyCapture::QtKeyCapture() { CKeyCapture::SetBackend(this); }

QtKeyCapture::~QtKeyCapture() {
  CKeyCapture::SetBackend(nullptr);
  Stop();
}

void QtKeyCapture::Start() {
  if (installed_ || !QCoreApplication::instance()) return;
  QCoreApplication::instance()->installEventFilter(this);
  installed_ = true;
}

void QtKeyCapture::Stop() {
  if (!installed_) return;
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
      const auto* key = static_cast<const QKeyEvent*>(event);
      // A held key repeats; the capture wants the key once.
      if (key->isAutoRepeat()) return CKeyCapture::IsActive();
      const uint32_t code = QtVirtualKey(*key, PlatformGivesKeyCodes());
      if (code == 0) return CKeyCapture::IsActive();
      return CKeyCapture::Deliver({code, event->type() == QEvent::KeyPress});
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease: {
      if (!CKeyCapture::WantsMouseButtons()) break;
      const auto* mouse = static_cast<const QMouseEvent*>(event);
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
