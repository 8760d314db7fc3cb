#include "support/qt_test_app.h"

#include <QMouseEvent>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_dir.h"

namespace dui::test {
namespace {

// Qt's offscreen platform reads its screens from a configuration file
// named in the platform's arguments.
std::string OffscreenPlatform(QSize screen, const std::filesystem::path& folder) {
  if (screen.isEmpty()) return "offscreen";
  const std::filesystem::path config = folder / "offscreen.json";
  std::ofstream(config) << R"({"screens": [{"name": "test", "x": 0, "y": 0, "width": )" << screen.width()
                        << R"(, "height": )" << screen.height()
                        << R"(, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
  return "offscreen:configfile=" + config.string();
}

}  // namespace

QApplication& TestApp(QSize screen) {
  // Held by a pointer and never deleted: Qt's objects must not be torn down
  // by static destructors after the tests have ended.
  static QApplication* app = [screen] {
    // The platform reads the file while the application starts.
    const halvorn::test::TempDir folder;
    setenv("QT_QPA_PLATFORM", OffscreenPlatform(screen, folder.Path()).c_str(), 1);
    static int argc = 1;
    static char name[] = "ui_qt_test";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  return *app;
}

void SendMouse(QWidget* widget, QEvent::Type type, QPoint at) {
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)),
                    type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &event);
}

}  // namespace dui::test
