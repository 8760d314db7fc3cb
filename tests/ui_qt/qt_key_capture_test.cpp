// The key capture's Qt side: key events become virtual-key codes (the
// physical key where the platform tells it), and while a capture runs no
// widget sees a key; when it ends, or its owner declines a key, they do.
#include "ui/qt/qt_key_capture.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <vector>

#include "support/qt_test_app.h"

namespace dui {
namespace {

TEST(QtKeyCapture, KeysBecomeVirtualKeyCodes) {
  test::TestApp();
  struct Case {
    int qtKey;
    Qt::KeyboardModifiers modifiers;
    quint32 scanCode;  // X11/Wayland key code: the kernel's plus 8
    bool platformCodes;
    uint32_t expected;
  };
  const Case cases[] = {
      // The physical key: the right-hand modifiers, the digit under Shift,
      // the keypad's Enter.
      {Qt::Key_Control, Qt::NoModifier, 29 + 8, true, 0xA2},
      {Qt::Key_Control, Qt::NoModifier, 97 + 8, true, 0xA3},
      {Qt::Key_AltGr, Qt::NoModifier, 100 + 8, true, 0xA5},
      {Qt::Key_Exclam, Qt::ShiftModifier, 2 + 8, true, '1'},
      {Qt::Key_Enter, Qt::KeypadModifier, 96 + 8, true, 262},
      {Qt::Key_Super_L, Qt::NoModifier, 126 + 8, true, 0x5C},
      // A key code the table lacks falls back on the Qt key.
      {Qt::Key_F13, Qt::NoModifier, 183 + 8, true, 0x7C},
      // Without key codes (the offscreen platform): the Qt key.
      {Qt::Key_Control, Qt::NoModifier, 0, false, 0xA2},
      {Qt::Key_A, Qt::NoModifier, 0, false, 'A'},
      {Qt::Key_F5, Qt::NoModifier, 0, false, 0x74},
      {Qt::Key_5, Qt::KeypadModifier, 0, false, 0x65},
      {Qt::Key_Enter, Qt::KeypadModifier, 0, false, 262},
      {Qt::Key_Return, Qt::NoModifier, 0, false, 0x0D},
      {Qt::Key_Slash, Qt::KeypadModifier, 0, false, 0x6F},
      {Qt::Key_VolumeUp, Qt::NoModifier, 0, false, 0xAF},
      {Qt::Key_Launch0, Qt::NoModifier, 0, false, 0},
  };
  for (const Case& c : cases) {
    const QKeyEvent event(QEvent::KeyPress, c.qtKey, c.modifiers, c.scanCode, 0, 0);
    EXPECT_EQ(QtVirtualKey(event, c.platformCodes), c.expected) << std::hex << c.qtKey << " " << c.scanCode;
  }
}

TEST(QtKeyCapture, WhileACaptureRunsNoWidgetSeesTheKeys) {
  test::TestApp();
  QtKeyCapture backend;
  QLineEdit edit;
  edit.show();
  edit.setFocus();
  std::vector<CapturedKey> taken;
  bool takes = true;
  const int owner = 0;
  CKeyCapture::Begin(&owner, [&](const CapturedKey& key) {
    taken.push_back(key);
    return takes;
  });

  QTest::keyClick(&edit, Qt::Key_A);
  QTest::keyClick(&edit, Qt::Key_Return);
  EXPECT_TRUE(edit.text().isEmpty());
  ASSERT_EQ(taken.size(), 4u);
  EXPECT_EQ(taken[0].virtualKey, uint32_t{'A'});
  EXPECT_TRUE(taken[0].pressed);
  EXPECT_FALSE(taken[1].pressed);
  EXPECT_EQ(taken[2].virtualKey, 0x0Du);

  // A key the owner declines goes on to the widget.
  takes = false;
  QTest::keyClick(&edit, Qt::Key_B);
  EXPECT_EQ(edit.text(), "b");
  // Ended, the filter is gone: keys reach the widget and nothing else.
  takes = true;
  taken.clear();
  CKeyCapture::End(&owner);
  QTest::keyClick(&edit, Qt::Key_C);
  EXPECT_EQ(edit.text(), "bc");
  EXPECT_TRUE(taken.empty());
}

TEST(QtKeyCapture, AnOwnerThatAsksHearsEachMouseButtonOnceAndTheWidgetStillGetsIt) {
  test::TestApp();
  QtKeyCapture backend;
  QPushButton button("Stop");
  button.resize(100, 40);
  button.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
  int clicked = 0;
  QObject::connect(&button, &QPushButton::clicked, [&] { ++clicked; });
  std::vector<CapturedKey> taken;
  const int owner = 0;
  // Without asking: no mouse button is heard.
  CKeyCapture::Begin(&owner, [&](const CapturedKey& key) { return taken.push_back(key), key.mouseButton == 0; });
  QTest::mouseClick(&button, Qt::LeftButton);
  EXPECT_TRUE(taken.empty());
  EXPECT_EQ(clicked, 1);
  // Asking: each press and release once, and the click still reaches the button.
  CKeyCapture::Begin(
      &owner, [&](const CapturedKey& key) { return taken.push_back(key), key.mouseButton == 0; }, true);
  QTest::mouseClick(&button, Qt::LeftButton);
  QTest::mouseClick(&button, Qt::RightButton);
  QTest::mouseClick(&button, Qt::BackButton);
  EXPECT_EQ(clicked, 2);
  ASSERT_EQ(taken.size(), 6u);
  const uint8_t expected[] = {kCapturedLeft,  kCapturedLeft, kCapturedRight,
                              kCapturedRight, kCapturedBack, kCapturedBack};
  for (size_t i = 0; i < taken.size(); ++i) {
    EXPECT_EQ(taken[i].mouseButton, expected[i]) << i;
    EXPECT_EQ(taken[i].pressed, i % 2 == 0) << i;
    EXPECT_EQ(taken[i].virtualKey, 0u);
  }
  CKeyCapture::End(&owner);
}

TEST(QtKeyCapture, WhileTheKeySourceHearsARecordingsKeysTheFilterKeepsThemFromTheWindowsAndDeliversOnlyClicks) {
  test::TestApp();
  QtKeyCapture backend;
  struct Source : IKeySource {
    bool hears = true;
    bool Start() override { return hears; }
    void Stop() override {}
  } source;
  CKeyCapture::SetKeySource(&source);
  QWidget window;
  QLineEdit edit(&window);
  QPushButton button("Stop", &window);
  window.resize(100, 80);
  edit.setGeometry(0, 0, 100, 30);
  button.setGeometry(0, 40, 100, 40);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  edit.setFocus();
  int clicked = 0;
  QObject::connect(&button, &QPushButton::clicked, [&] { ++clicked; });
  std::vector<CapturedKey> taken;
  const int owner = 0;
  const auto sink = [&](const CapturedKey& key) { return taken.push_back(key), key.mouseButton == 0; };

  CKeyCapture::Begin(&owner, sink, true);
  ASSERT_TRUE(CKeyCapture::KeysFromSource());
  QTest::keyClick(&edit, Qt::Key_A);
  QTest::mouseClick(&button, Qt::LeftButton);
  EXPECT_TRUE(edit.text().isEmpty()) << "the key reached the edit";
  EXPECT_EQ(clicked, 1);
  ASSERT_EQ(taken.size(), 2u) << "the filter delivered the key as well";
  EXPECT_EQ(taken[0].mouseButton, kCapturedLeft);
  EXPECT_EQ(taken[1].mouseButton, kCapturedLeft);
  CKeyCapture::End(&owner);

  // A source that hears nothing, or a capture that is no recording: the
  // filter delivers the keys as it always did.
  for (const bool recording : {true, false}) {
    source.hears = !recording;
    taken.clear();
    CKeyCapture::Begin(&owner, sink, recording);
    EXPECT_FALSE(CKeyCapture::KeysFromSource());
    QTest::keyClick(&edit, Qt::Key_B);
    ASSERT_EQ(taken.size(), 2u) << recording;
    EXPECT_EQ(taken[0].virtualKey, uint32_t{'B'});
    CKeyCapture::End(&owner);
  }
  EXPECT_TRUE(edit.text().isEmpty());
  CKeyCapture::SetKeySource(nullptr);
}

TEST(KeyCapture, OneOwnerAtATimeAndOnlyItEndsIt) {
  struct Backend : IKeyCaptureBackend {
    int running = 0;
    void Start() override { ++running; }
    void Stop() override { --running; }
  } backend;
  CKeyCapture::SetBackend(&backend);
  const int first = 0, second = 0;
  int firstKeys = 0, secondKeys = 0;
  CKeyCapture::Begin(&first, [&](const CapturedKey&) { return ++firstKeys, true; });
  EXPECT_EQ(backend.running, 1);
  CKeyCapture::Begin(&second, [&](const CapturedKey&) { return ++secondKeys, true; });
  EXPECT_EQ(backend.running, 1) << "one filter, whoever captures";
  EXPECT_TRUE(CKeyCapture::Deliver({'A', true}));
  EXPECT_EQ(firstKeys, 0);
  EXPECT_EQ(secondKeys, 1);
  CKeyCapture::End(&first);  // no longer its capture: nothing ends
  EXPECT_TRUE(CKeyCapture::IsActive(&second));
  // A sink may end its own capture while it runs.
  CKeyCapture::Begin(&first, [&](const CapturedKey&) {
    CKeyCapture::End(&first);
    return false;
  });
  EXPECT_FALSE(CKeyCapture::Deliver({'A', true}));
  EXPECT_FALSE(CKeyCapture::IsActive());
  EXPECT_EQ(backend.running, 0);
  CKeyCapture::SetBackend(nullptr);
}

}  // namespace
}  // namespace dui
