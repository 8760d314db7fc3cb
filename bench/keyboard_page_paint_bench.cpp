// One repaint of the keyboard picture while an effect moves: every key gets
// a new colour (a rainbow shifted each time), the device shows the records
// on its key buttons, and the keys' bounding rectangle is painted through
// the Qt painter, as the window paints it, at 96 and 144 DPI.
#include <benchmark/benchmark.h>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "app/device_models.h"
#include "pages/program_controls.h"
#include "devices/keyboard/keyboard_key_layout.h"
#include "devices/main_window_layout.h"
#include "devices/base/quenlo_usb_device.h"
#include "platform/tick_clock.h"
#include "support/qt_test_app.h"
#include "transport/supported_interfaces.h"
#include "ui/dialog_builder.h"
#include "ui/paint_manager.h"
#include "ui/qt/qt_event_loop.h"
#include "ui/qt/qt_painter.h"
#include "ui/qt/qt_window_host.h"
#include "ui/resource_manager.h"

namespace {

using namespace halvorn;

using devices::test::MainWindowLayout;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "keyboard page bench: %s\n", what);
  std::exit(1);
}

uint32_t Record(int hue) {
  const QColor colour = QColor::fromHsv(hue % 360, 255, 255);
  return 255u << 24 | static_cast<uint32_t>(colour.blue()) << 16 | static_cast<uint32_t>(colour.green()) << 8 |
         static_cast<uint32_t>(colour.red());
}

void BM_KeyboardPicture(benchmark::State& state) {
  const int dpi = static_cast<int>(state.range(0));
  const int idleMs = static_cast<int>(state.range(1));
  dui::test::TestApp();
  dui::CResourceManager& resources = dui::CResourceManager::GetInstance();
  resources.SetResourcePath(PROGRAM_SKIN_DIR);
  if (!resources.LoadResource()) Fail("no skin");
  resources.SetLanguage("lang/en.xml");
  resources.LoadLanguage();
  if (!pages::RegisterProgramControls()) Fail("control classes");

  ScopedManualClock clock(1000);
  dui::QtEventLoop loop(MessageQueue::Main());
  dui::QtWindowHost host;
  MainWindowLayout window;
  dui::CPaintManagerUI& manager = window.GetPaintManager();
  manager.SetDPI(dpi);
  if (!window.Create(0, "keyboard page", {0, 0, 1000 * dpi / 96, 640 * dpi / 96})) Fail("window");
  manager.FindControl("No_device_Link")->SetVisible(false);
  auto* pages = dynamic_cast<dui::CTabLayoutUI*>(manager.FindControl("device_switch"));
  const app::DevicePage& row = app::kDevicePageTable[1];
  dui::CDialogBuilder builder;
  std::unique_ptr<dui::CControlUI> page(builder.Create(row.layout, &window.program_, &manager));
  auto* device = dynamic_cast<devices::CQuenloUSBDevice*>(page.get());
  if (!pages || !device || !pages->Add(page.release())) Fail("keyboard page");
  device->SetPageLayoutName(row.layout);
  device->SetKeyCount(row.keyCount);
  device->SetLedCount(row.secondKeyListSize);
  device->SetTypeCode(kKeyboardByCable);
  device->Initialize();
  manager.UpdateLayout();

  // What the window repaints: the keys' bounding rectangle.
  dui::CDuiRect keys;
  for (int n = 0; n < static_cast<int>(devices::kKeyboardKeyPositions); ++n) {
    if (dui::CControlUI* key = manager.FindControl("key_" + std::to_string(n))) {
      const dui::CDuiRect at = key->GetPos();
      keys = keys.IsEmpty() ? at : dui::CDuiRect{std::min(keys.left, at.left), std::min(keys.top, at.top),
                                                 std::max(keys.right, at.right), std::max(keys.bottom, at.bottom)};
    }
  }
  QImage canvas(manager.GetClientSize().cx, manager.GetClientSize().cy, QImage::Format_ARGB32_Premultiplied);
  int shift = 0;
  for (auto _ : state) {
    if (idleMs > 0) {
      // As in the window: the next picture comes after a pause, when the
      // caches have gone cold.
      state.PauseTiming();
      std::this_thread::sleep_for(std::chrono::milliseconds(idleMs));
      state.ResumeTiming();
    }
    shift += 7;
    for (int n = 0; n < static_cast<int>(devices::kKeyboardKeyPositions); ++n) {
      device->SetLedColour(n, Record(shift + n * 3));
    }
    clock.Advance(40);
    device->PaintPreview();
    QPainter qpainter(&canvas);
    dui::QtPainter painter(qpainter, manager.GetDPI());
    qpainter.setClipRect(QRect(keys.left, keys.top, keys.GetWidth(), keys.GetHeight()));
    manager.GetRoot()->DoPaint(painter, keys);
  }
  window.Close();
  dui::CPaintManagerUI::SetAllDPI(96);
}
// {DPI, pause before each picture in ms}: back to back, and 50 ms apart as
// the window paints them.
BENCHMARK(BM_KeyboardPicture)->ArgsProduct({{96, 144}, {0, 50}})->Unit(benchmark::kMicrosecond);

}  // namespace
