// halvorn_render_images SVG OUTDIR
//
// Renders a vector image to OUTDIR/<name>.png at its own size (the SVG's
// width and height are 96-DPI pixels) and to OUTDIR/<name>@144.png at 1.5
// times that size, antialiased on a transparent background. Exit status 0
// on success, 1 when the SVG is missing or cannot be rendered or a PNG
// cannot be written, 2 on a wrong command line.
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QSvgRenderer>
#include <cstdio>
#include <string>

namespace {

// No skin image comes near this; a typo in a width must not allocate gigabytes.
constexpr int kMaxSide = 4096;

struct Variant {
  const char* suffix;
  double scale;
};
constexpr Variant kVariants[] = {{"", 1.0}, {"@144", 1.5}};

int Fail(const QString& svg, const std::string& why) {
  fprintf(stderr, "halvorn_render_images: %s: %s\n", svg.toLocal8Bit().constData(), why.c_str());
  return 1;
}

// Written whole or not at all, so that an interrupted build never leaves a
// truncated PNG that looks up to date.
bool SavePng(const QImage& image, const QString& path, std::string& error) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit()) {
    error = "cannot write " + path.toStdString() + " (" + file.errorString().toStdString() + ")";
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: halvorn_render_images SVG OUTDIR\n");
    return 2;
  }
  // Nothing is shown; the offscreen platform needs no display and gives the
  // SVG renderer fonts should a drawing ever hold text.
  static char program[] = "halvorn_render_images";
  static char platformFlag[] = "-platform";
  static char platform[] = "offscreen";
  int qtArgc = 3;
  char* qtArgv[] = {program, platformFlag, platform, nullptr};
  // The platform's start-up remarks (such as a missing XDG_RUNTIME_DIR in a
  // build container) are about the machine, not the image: only errors pass.
  static QtMessageHandler defaultHandler = nullptr;
  defaultHandler = qInstallMessageHandler(
      [](QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (type == QtCriticalMsg || type == QtFatalMsg) defaultHandler(type, context, message);
      });
  QGuiApplication application(qtArgc, qtArgv);
  qInstallMessageHandler(defaultHandler);

  const QString svg = QString::fromLocal8Bit(argv[1]);
  const QString outDir = QString::fromLocal8Bit(argv[2]);
  const QFileInfo source(svg);
  if (!source.isFile()) return Fail(svg, "no such file");
  if (!QFileInfo(outDir).isDir()) return Fail(svg, "output folder " + outDir.toStdString() + " does not exist");

  QSvgRenderer renderer;
  if (!renderer.load(svg) || !renderer.isValid()) return Fail(svg, "not a valid SVG image");
  const QSize size = renderer.defaultSize();
  if (size.width() <= 0 || size.height() <= 0) return Fail(svg, "has no width and height");
  if (size.width() > kMaxSide || size.height() > kMaxSide) {
    return Fail(svg, "is larger than " + std::to_string(kMaxSide) + " pixels a side");
  }

  const QString name = source.completeBaseName();
  for (const Variant& variant : kVariants) {
    const QSize scaled(qRound(size.width() * variant.scale), qRound(size.height() * variant.scale));
    QImage image(scaled, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
      QPainter painter(&image);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setRenderHint(QPainter::SmoothPixmapTransform);
      renderer.render(&painter, QRectF(QPointF(0, 0), scaled));
    }
    std::string error;
    if (!SavePng(image, outDir + "/" + name + variant.suffix + ".png", error)) return Fail(svg, error);
  }
  return 0;
}
