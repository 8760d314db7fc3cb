// The yardsticks for the program's start-up: the least a Qt program does to
// show an 800 x 572 window. Prints "painted" on its first frame and quits.
//
//   bench_minimal_window          an empty window: no text, so Qt never
//                                 reads the system's fonts
//   bench_minimal_window --text   the same window with three lines of text in
//                                 the program's faces (regular and bold), so
//                                 it pays what any Qt window with text pays
//                                 for the system's font list and a face
#include <QApplication>
#include <QPainter>
#include <QWidget>
#include <cstdio>
#include <cstring>

namespace {

class Window : public QWidget {
 public:
  explicit Window(bool withText) : withText_(withText) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0x12, 0x14, 0x1A));
    if (withText_) {
      painter.setPen(QColor(0xE8, 0xEA, 0xF0));
      QFont font(QStringLiteral("Noto Sans"));
      font.setPixelSize(14);
      painter.setFont(font);
      painter.drawText(QRect(20, 20, 760, 24), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Keyboard"));
      painter.drawText(QRect(20, 50, 760, 24), Qt::AlignLeft | Qt::AlignVCenter,
                       QStringLiteral("Click a key to see what it does."));
      font.setBold(true);
      painter.setFont(font);
      painter.drawText(QRect(20, 80, 760, 24), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Lighting"));
    }
    if (!painted_) {
      painted_ = true;
      std::puts("painted");
      std::fflush(stdout);
      QApplication::quit();
    }
  }

 private:
  bool withText_;
  bool painted_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  const bool withText = argc > 1 && std::strcmp(argv[1], "--text") == 0;
  QApplication application(argc, argv);
  Window window(withText);
  window.resize(800, 572);
  window.show();
  return application.exec();
}
