// halvorn_render_images SVG OUTDIR
// halvorn_render_images --size=N SVG PNG
//
// Renders a vector image to OUTDIR/<name>.png at its own size (the SVG's
// width and height are 96-DPI pixels) and to OUTDIR/<name>@144.png at 1.5
// times that size, antialiased on a transparent background. With --size, to
// the one file PNG, N pixels wide and its height in proportion (the desktop's
// icon sizes). Exit status 0 on success, 1 when the SVG is missing or cannot
// be rendered or a PNG cannot be written, 2 on a wrong command line.
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QSvgRenderer>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

// No skin image comes near this; a typo in a width must not allocate gigabytes.
constexpr int kMaxSide = 4096;

struct Variant {
  const char* suffix;
  double scale;
};
constexpr Variant kVariants[] = {{"", 1.0}, {"@144", 1.5}};

constexpr const char* kUsage =
    "usage: halvorn_render_images SVG OUTDIR\n"
    "       halvorn_render_images --size=N SVG PNG\n";

// One image to write: the file and its size.
struct Output {
  QString path;
  QSize size;
};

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

// The N of "--size=N": a whole number of pixels from 1 to kMaxSide.
std::optional<int> ParseSize(const std::string& argument) {
  const std::string prefix = "--size=";
  if (argument.rfind(prefix, 0) != 0) return std::nullopt;
  const std::string digits = argument.substr(prefix.size());
  if (digits.empty() || digits.size() > 4 || digits.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  const int size = std::stoi(digits);
  if (size < 1 || size > kMaxSide) return std::nullopt;
  return size;
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<int> width;
  if (argc == 4) {
    width = ParseSize(argv[1]);
    if (!width) {
      fprintf(stderr, "halvorn_render_images: %s is no --size=N from 1 to %d\n%s", argv[1], kMaxSide, kUsage);
      return 2;
    }
  } else if (argc != 3) {
    fprintf(stderr, "%s", kUsage);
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

  const QString svg = QString::fromLocal8Bit(argv[argc - 2]);
  const QString target = QString::fromLocal8Bit(argv[argc - 1]);
  const QFileInfo source(svg);
  if (!source.isFile()) return Fail(svg, "no such file");
  const QString outDir = width ? QFileInfo(target).path() : target;
  if (!QFileInfo(outDir).isDir()) return Fail(svg, "output folder " + outDir.toStdString() + " does not exist");

  QSvgRenderer renderer;
  if (!renderer.load(svg) || !renderer.isValid()) return Fail(svg, "not a valid SVG image");
  const QSize size = renderer.defaultSize();
  if (size.width() <= 0 || size.height() <= 0) return Fail(svg, "has no width and height");
  if (size.width() > kMaxSide || size.height() > kMaxSide) {
    return Fail(svg, "is larger than " + std::to_string(kMaxSide) + " pixels a side");
  }

  std::vector<Output> outputs;
  if (width) {
    // At least a pixel high, and no taller than any image may be.
    const int height = qBound(1, qRound(double(size.height()) * *width / size.width()), kMaxSide);
    outputs.push_back({target, QSize(*width, height)});
  } else {
    const QString name = source.completeBaseName();
    for (const Variant& variant : kVariants) {
      outputs.push_back({outDir + "/" + name + variant.suffix + ".png",
                         QSize(qRound(size.width() * variant.scale), qRound(size.height() * variant.scale))});
    }
  }
  for (const Output& output : outputs) {
    QImage image(output.size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
      QPainter painter(&image);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setRenderHint(QPainter::SmoothPixmapTransform);
      renderer.render(&painter, QRectF(QPointF(0, 0), output.size));
    }
    std::string error;
    if (!SavePng(image, output.path, error)) return Fail(svg, error);
  }
  return 0;
}
