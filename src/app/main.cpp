// The desktop program: the main window on Qt, the main queue running the
// loop. --screenshot renders the window to a PNG and quits instead.
#include <QApplication>
#include <QIcon>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "app/main_window.h"
#include "app/program_fonts.h"
#include "app/screenshot_options.h"
#include "platform/message_queue.h"
#include "sim/simulation.h"
#include "ui/qt/qt_event_loop.h"
#include "ui/qt/qt_file_dialog.h"
#include "ui/qt/qt_font_loader.h"
#include "ui/qt/qt_painter.h"
#include "ui/qt/qt_window_host.h"
#include "ui/resource_manager.h"

namespace {

// The skin lives beside the executable, wherever the program was started from.
std::filesystem::path ProgramFolder() {
  std::error_code error;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::current_path() : exe.parent_path();
}

bool HasEnvironment(const char* name) {
  const char* value = getenv(name);
  return value && *value;
}

// Qt aborts without a display; a screenshot needs none, anything else
// gets a plain message instead.
bool ChooseQtPlatform(bool screenshot) {
  if (HasEnvironment("QT_QPA_PLATFORM") || HasEnvironment("DISPLAY") ||
      HasEnvironment("WAYLAND_DISPLAY")) {
    return true;
  }
  if (screenshot) return setenv("QT_QPA_PLATFORM", "offscreen", 1) == 0;
  fprintf(stderr, "halvorn: no display to show the window on (DISPLAY and WAYLAND_DISPLAY are not set;"
                  " --screenshot=FILE.png renders without one)\n");
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const halvorn::sim::SimulationSetup setup = halvorn::sim::SetUpSimulation(argc, argv);
  if (!setup.ok) {
    fprintf(stderr, "halvorn: %s\n", setup.error.c_str());
    return 2;
  }
  std::string error;
  const auto screenshot = halvorn::app::ParseScreenshotOptions(argc, argv, &error);
  if (!screenshot) {
    fprintf(stderr, "halvorn: %s\n", error.c_str());
    return 2;
  }

  if (!ChooseQtPlatform(screenshot->Wanted())) return 1;
  QApplication application(argc, argv);
  halvorn::MessageQueue& queue = halvorn::MessageQueue::Main();
  dui::QtEventLoop loop(queue);
  dui::QtWindowHost host;
  dui::QtFileDialogs fileDialogs(host);
  // Fonts first, so that the first paint already has them; removed again
  // (in reverse order) whichever way main returns.
  const dui::QtFontLoader fonts(ProgramFolder(), halvorn::app::kProgramFonts);
  dui::QtFontTable::SetFallbackFamilies(fonts.Families());
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    dui::CWindowWnd::SetScreenSize({area.width(), area.height()});
    dui::CPaintManagerUI::SetAllDPI(dui::ScreenLayoutDpi(*screen));
  }

  dui::CResourceManager& resources = dui::CResourceManager::GetInstance();
  resources.SetResourcePath(ProgramFolder() / "skin");
  if (!resources.LoadResource()) {
    fprintf(stderr, "halvorn: no skin index in %s\n", resources.GetResourcePath().c_str());
    return 1;
  }
  // Every window and the tray show the program's icon unless a layout names its own.
  if (const auto icon = resources.ResolvePath("images/app_icon.png")) {
    QApplication::setWindowIcon(QIcon(QString::fromStdString(icon->string())));
  }
  resources.SetLanguage("lang/en.xml");
  if (!resources.LoadLanguage()) fprintf(stderr, "halvorn: the language file could not be read\n");

  halvorn::app::MainWindow window;
  if (!window.Create(0, halvorn::app::kProductTitle)) {
    fprintf(stderr, "halvorn: the main window could not be built (HALVORN_DEBUG=1 says why)\n");
    return 1;
  }
  window.CenterWindow();
  window.ShowWindow(true);

  if (screenshot->Wanted()) {
    QTimer::singleShot(screenshot->afterMs, [&] {
      bool saved = true;
      auto save = [&](dui::CWindowWnd& shown, const std::filesystem::path& png) {
        if (dui::RenderWindowToPng(shown, png)) return;
        fprintf(stderr, "halvorn: %s could not be written\n", png.c_str());
        saved = false;
      };
      if (screenshot->file) save(window, *screenshot->file);
      if (screenshot->allFolder) {
        size_t index = 0;
        for (dui::CWindowWnd* shown : dui::CWindowWnd::AllWindows()) {
          if (!shown->IsWindowVisible()) continue;
          save(*shown, *screenshot->allFolder / halvorn::app::ScreenshotFileName(index++, shown->GetTitle()));
        }
      }
      queue.Quit(saved ? 0 : 1);
    });
  }
  return queue.Run();
}
