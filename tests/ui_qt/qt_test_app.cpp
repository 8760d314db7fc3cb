#include "qt_test_app.h"

#include <cstdlib>

namespace dui::test {

QApplication& TestApp() {
  // Held by a pointer and never deleted: Qt's objects must not be torn down
  // by static destructors after the tests have ended.
  static QApplication* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "ui_qt_test";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  return *app;
}

}  // namespace dui::test
