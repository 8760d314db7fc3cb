// The desktop program's entry point: fonts, the single-copy guard, the
// skin, the program's controls and messages, the main window and the loop;
// torn down in the reverse order whichever way it ends. --screenshot renders
// the window to a PNG and quits instead.
#include <QApplication>
#include <QCursor>
#include <QIcon>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/main_window.h"
#include "app/program_fonts.h"
#include "app/program_messages.h"
#include "app/screenshot_options.h"
#include "app/single_copy.h"
#include "audio/audio_recorder.h"
#include "pages/program_controls.h"
#include "platform/message_queue.h"
#include "platform/termination_signals.h"
#include "platform/user_folders.h"
#include "profiles/app_folders.h"
#include "profiles/product.h"
#include "profiles/registry_store.h"
#include "sim/simulation.h"
#include "ui/combo.h"
#include "ui/evdev_key_source.h"
#include "ui/list.h"
#include "ui/paint_manager.h"
#include "ui/qt/qt_event_loop.h"
#include "ui/qt/qt_file_dialog.h"
#include "ui/qt/qt_font_loader.h"
#include "ui/qt/qt_key_capture.h"
#include "ui/qt/qt_menu.h"
#include "ui/qt/qt_painter.h"
#include "ui/qt/qt_screen_source.h"
#include "ui/qt/qt_tray.h"
#include "ui/qt/qt_window_host.h"
#include "ui/qt/sleep_watcher.h"
#include "ui/resource_manager.h"

namespace {

bool HasEnvironment(const char* name) {
  const char* value = getenv(name);
  return value && *value;
}

// Qt aborts without a display; a screenshot needs none, anything else
// gets a plain message instead.
bool ChooseQtPlatform(bool screenshot) {
  if (HasEnvironment("QT_QPA_PLATFORM") || HasEnvironment("DISPLAY") || HasEnvironment("WAYLAND_DISPLAY")) {
    return true;
  }
  if (screenshot) return setenv("QT_QPA_PLATFORM", "offscreen", 1) == 0;
  fprintf(stderr, "halvorn: no display to show the window on (DISPLAY and WAYLAND_DISPLAY are not set;"
                  " --screenshot=FILE.png renders without one)\n");
  return false;
}

// Clicks a control of the window where the user would: at its centre,
// through the window's input; "NAME:N" picks row N of a list, or opens a
// combo and picks its row N.
// False when it is missing or not shown.
bool ClickControl(dui::WindowImplBase& window, std::string_view click) {
  dui::CPaintManagerUI& manager = window.GetPaintManager();
  const size_t colon = click.rfind(':');
  const std::string name(click.substr(0, colon));
  int row = -1;
  if (colon != std::string_view::npos) {
    const std::string_view number = click.substr(colon + 1);
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), row);
    if (error != std::errc() || end != number.data() + number.size() || row < 0) return false;
  }
  auto clickAt = [&manager](const dui::CDuiRect& pos) {
    const dui::CDuiPoint centre{pos.left + pos.GetWidth() / 2, pos.top + pos.GetHeight() / 2};
    manager.OnMouseMove(centre);
    manager.OnButtonDown(centre);
    manager.OnButtonUp(centre);
  };
  manager.UpdateLayout();
  // The one shown: every device's page has its own "key_0".
  dui::CControlUI* control = manager.GetRoot() ? manager.GetRoot()->FindControl([&name](dui::CControlUI* found) {
    return found->GetName() == name && found->IsReallyVisible();
  })
                                               : nullptr;
  if (!control || !control->IsEnabled()) return false;
  // A list's row is clicked where the list shows it.
  if (auto* list = dynamic_cast<dui::CListUI*>(control); list && row >= 0) {
    dui::CControlUI* item = list->GetItemAt(row);
    if (!item || !item->IsVisible()) return false;
    list->EnsureVisible(row);
    manager.UpdateLayout();
    clickAt(item->GetPos());
    return true;
  }
  clickAt(control->GetPos());
  if (row < 0) return true;
  auto* combo = dynamic_cast<dui::CComboUI*>(control);
  dui::CControlUI* item = combo && combo->IsDropped() ? combo->GetItemAt(row) : nullptr;
  if (!item || !item->IsVisible()) return false;
  clickAt(item->GetPos());
  return true;
}

void SaveScreenshots(const halvorn::app::ScreenshotOptions& screenshot, dui::WindowImplBase& window,
                     halvorn::MessageQueue& queue, bool clicksShown) {
  bool saved = clicksShown;
  window.GetPaintManager().UpdateLayout();
  auto save = [&](dui::CWindowWnd& shown, const std::filesystem::path& png) {
    if (dui::RenderWindowToPng(shown, png)) return;
    fprintf(stderr, "halvorn: %s could not be written\n", png.c_str());
    saved = false;
  };
  if (screenshot.file) save(window, *screenshot.file);
  if (screenshot.allFolder) {
    size_t index = 0;
    for (dui::CWindowWnd* shown : dui::CWindowWnd::AllWindows()) {
      if (!shown->IsWindowVisible()) continue;
      save(*shown, *screenshot.allFolder / halvorn::app::ScreenshotFileName(index++, shown->GetTitle()));
    }
  }
  queue.Quit(saved ? 0 : 1);
}

// Clicks what the screenshot asks for; false when a control was not there.
bool ClickForScreenshot(const halvorn::app::ScreenshotOptions& screenshot, dui::WindowImplBase& window,
                        halvorn::MessageQueue& queue) {
  bool all = true;
  for (const std::string& name : screenshot.clicks) {
    if (!ClickControl(window, name)) {
      fprintf(stderr, "halvorn: no control \"%s\" to click is shown\n", name.c_str());
      all = false;
    }
    // What the click set going (deferred notifications) happens before the next.
    while (queue.ProcessPending()) {
    }
  }
  return all;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace halvorn;
  // The main queue belongs to this thread; a termination signal asks it to
  // end the loop. Watched before any thread exists, so that every thread
  // leaves the signals to the watcher.
  MessageQueue& queue = MessageQueue::Main();
  TerminationSignals terminationSignals([&queue](int) { queue.Quit(0); });

  const sim::SimulationSetup setup = sim::SetUpSimulation(argc, argv);
  if (!setup.ok) {
    fprintf(stderr, "halvorn: %s\n", setup.error.c_str());
    return 2;
  }
  std::string error;
  const auto screenshot = app::ParseScreenshotOptions(argc, argv, &error);
  if (!screenshot) {
    fprintf(stderr, "halvorn: %s\n", error.c_str());
    return 2;
  }
  // A screenshot only looks: what it shows keeps its files in a scratch
  // folder, and without one there is no screenshot rather than a run that
  // writes the user's files.
  std::optional<app::ScratchHome> scratchHome;
  if (screenshot->Wanted() && !scratchHome.emplace(screenshot->dataFolder).Ready()) {
    fprintf(stderr, "halvorn: no scratch folder for the screenshot could be made in the folder for temporary"
                    " files (TMPDIR)\n");
    return 1;
  }
  if (!ChooseQtPlatform(screenshot->Wanted())) return 1;
  QApplication application(argc, argv);
  // Ties the windows to the desktop entry: its icon and name in docks and task switchers.
  QGuiApplication::setDesktopFileName(QStringLiteral(HALVORN_APP_ID));
  dui::QtEventLoop loop(queue);
  dui::QtWindowHost host;
  dui::QtTrayHost trayHost;
  dui::QtMenuHost menuHost;
  dui::QtFileDialogs fileDialogs(host);
  dui::QtKeyCapture keyCapture;
  // A recording reads the keyboard's own input device where the user may,
  // so that it hears the keys whichever window has the focus.
  dui::EvdevKeySource keySource("/sys", "/dev/input", queue);
  const std::filesystem::path programFolder = ProgramFolder();
  // Beside the program in the build tree, under share/ when installed.
  const std::filesystem::path shippedFolder = profiles::ShippedFolder(programFolder);

  // Fonts first: the Latin face loads on a thread of its own while start-up
  // goes on and is in place before the window shows; the faces of other
  // scripts come when a text first needs them. The loader removes them
  // again, in reverse order, whichever way main returns from here on.
  dui::QtFontLoader fonts(shippedFolder, app::kProgramFonts);

  if (!app::RegisterProductTitleMessage()) return 0;

  // Nor does it take the guard, listen to anybody or disturb a running copy.
  const auto dataFolder = screenshot->Wanted() ? std::optional(DataHome() / profiles::kProductTitle)
                                               : profiles::DataFolder(DataHome());
  app::SingleCopy singleCopy;
  if (!screenshot->Wanted()) {
    if (singleCopy.ClaimOrForward(dataFolder) != app::SingleCopy::Claim::kRun) return 0;
  }

  dui::CResourceManager& resources = dui::CResourceManager::GetInstance();
  resources.SetResourcePath(shippedFolder / "skin");
  // A screenshot that could not be taken must not look like one that was.
  const int cannotStart = screenshot->Wanted() ? 1 : 0;
  if (!resources.LoadResource()) {
    fprintf(stderr, "halvorn: no skin index in %s\n", resources.GetResourcePath().c_str());
    return cannotStart;
  }
  // English until the user's language is applied.
  resources.SetLanguage("lang/en.xml");
  resources.LoadLanguage();
  // Decoded as the skin's images are: a QIcon given the file would have
  // every image plugin asked about it.
  if (const QImage icon = dui::QtImageCache::Get("images/app_icon.png", 96, std::nullopt).image; !icon.isNull()) {
    QApplication::setWindowIcon(QIcon(QPixmap::fromImage(icon)));
  }
  pages::RegisterProgramControls();
  app::RegisterGuidMessages();

  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect whole = screen->geometry();
    const QRect area = screen->availableGeometry();
    dui::CWindowWnd::SetDesktopGeometry({whole.left(), whole.top(), whole.right() + 1, whole.bottom() + 1},
                                        {area.left(), area.top(), area.right() + 1, area.bottom() + 1});
    dui::CWindowWnd::SetCursorSource([] {
      const QPoint point = QCursor::pos();
      return dui::CDuiPoint{point.x(), point.y()};
    });
    dui::CPaintManagerUI::SetAllDPI(dui::ScreenLayoutDpi(*screen));
  }
  // The registry key exists from the first start on, as an installer would leave it.
  profiles::RegistryStore registry(profiles::RegistryKeyFolder(ConfigHome()));
  if (!screenshot->Wanted()) registry.CreateKey();

  // A screenshot hears nothing.
  app::CMainWnd window({dataFolder, profiles::DefaultsFolder(programFolder), registry.KeyFolder(),
                        screenshot->Wanted() ? nullptr : &audio::CAudioRecorImpl::GetInstance()});
  // 800 x 572 as the layout says, scaled to the DPI; then sized for the screen.
  if (!window.Create(0, profiles::kProductTitle)) {
    fprintf(stderr, "halvorn: the main window could not be built (HALVORN_DEBUG=1 says why)\n");
    return cannotStart;
  }
  fonts.ServeFontTable();
  // The screen colours for the lighting come from the screen the window is on.
  audio::CAudioRecorImpl::GetInstance().SetScreenSource(
      std::make_shared<dui::QtScreenSource>([&host, &window] { return host.WidgetFor(window); }));
  window.ShowAtStart();
  if (!screenshot->Wanted()) singleCopy.Listen(window.GetHWND());
  // The system's sleep and wake-up reach the window as its power messages;
  // without a system bus it is always awake.
  std::optional<dui::SleepWatcher> sleepWatcher;
  if (!screenshot->Wanted()) {
    sleepWatcher.emplace([&window](bool suspending) {
      window.SendMessage(app::kWmPowerBroadcast, suspending ? app::kPowerSuspend : app::kPowerResume, 0);
    });
  }
  if (setup.bus) {
    window.SetSimulationMenu(std::make_unique<app::SimulationMenu>(
        setup.bus, app::SplitSimulationList(sim::SimulationListFromArguments(argc, argv))));
  }

  if (HasEnvironment("HALVORN_REPORT_FIRST_PAINT")) {
    // For the start-up benchmark: say when the first frame is on screen, then end.
    host.SetFirstPaintHandler([&queue] {
      puts("painted");
      fflush(stdout);
      queue.Quit(0);
    });
  }
  if (const char* hideAfter = getenv("HALVORN_HIDE_TO_TRAY_MS")) {
    // For the CPU benchmark: after a while the window goes to the tray, as
    // its close button sends it.
    QTimer::singleShot(atoi(hideAfter), [&window] { window.HideToTray(); });
  }
  if (screenshot->Wanted()) {
    // The clicks' results show on the next frames of the page (its preview
    // timer runs 16 times a second): the picture waits for them.
    constexpr int kAfterClicksMs = 300;
    QTimer::singleShot(screenshot->afterMs, [&] {
      const bool clicked = ClickForScreenshot(*screenshot, window, queue);
      QTimer::singleShot(screenshot->clicks.empty() ? 0 : kAfterClicksMs,
                         [&, clicked] { SaveScreenshots(*screenshot, window, queue, clicked); });
    });
  }
  const int code = queue.Run();
  singleCopy.StopListening();
  // The capture side outlives main: it stops here and lets go of the window.
  audio::CAudioRecorImpl& recorder = audio::CAudioRecorImpl::GetInstance();
  recorder.Control(audio::kCaptureControlKey, static_cast<int>(audio::CaptureOperation::kStopScreenSampler), 0);
  recorder.Control(audio::kCaptureControlKey, static_cast<int>(audio::CaptureOperation::kStopCapture), 0);
  recorder.SetScreenSource(nullptr);
  return screenshot->Wanted() ? code : 0;
}
