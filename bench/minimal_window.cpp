// The yardstick for the program's start-up: the least a Qt program does to
// show an 800 x 572 window. Prints "painted" on its first frame and quits.
#include <QApplication>
#include <QPainter>
#include <QWidget>
#include <cstdio>

namespace {

class Window : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(rect(), QColor(0x12, 0x14, 0x1A));
    if (!painted_) {
      painted_ = true;
      std::puts("painted");
      std::fflush(stdout);
      QApplication::quit();
    }
  }

 private:
  bool painted_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  Window window;
  window.resize(800, 572);
  window.show();
  return application.exec();
}
