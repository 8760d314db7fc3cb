/*
 * Reads the screen a window is on, for the screen sampler. ScreenOf picks the window's screen,
 * else the primary one, and gives null on the offscreen and minimal platforms, so Size and Grab
 * both return nothing there. Grab reads the region from the screen's origin, brings it back to the
 * region's logical size and packs it row by row as 0xRRGGBB values.
 */
#include "ui/qt/qt_screen_source.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

namespace dui {
namespace {

QScreen* ScreenOf(QWidget* window) {
  if (QGuiApplication::platformName() == QLatin1String("offscreen") ||
      QGuiApplication::platformName() == QLatin1String("minimal")) {
    return nullptr;
  }
  QScreen* screen = window ? window->screen() : nullptr;
  return screen ? screen : QGuiApplication::primaryScreen();
}

}  // namespace

QtScreenSource::QtScreenSource(std::function<QWidget*()> window) : window_(std::move(window)) {}

std::optional<halvorn::audio::ScreenSize> QtScreenSource::Size() {
  const QScreen* screen = ScreenOf(window_ ? window_() : nullptr);
  if (!screen) return std::nullopt;
  const QSize size = screen->geometry().size();
  return halvorn::audio::ScreenSize{size.width(), size.height()};
}

std::optional<halvorn::audio::ScreenPixels> QtScreenSource::Grab(const halvorn::audio::ScreenRect& region) {
  QScreen* screen = ScreenOf(window_ ? window_() : nullptr);
  if (!screen) return std::nullopt;
  // An empty region is not a failure: it gives an empty result, while nullopt stays for a screen
  // that cannot be read.
  if (region.width <= 0 || region.height <= 0) return halvorn::audio::ScreenPixels{};
  // Window 0 is the screen itself: the region is relative to its origin.
  const QPixmap grabbed = screen->grabWindow(0, region.x, region.y, region.width, region.height);
  if (grabbed.isNull()) return std::nullopt;
  // A scaled screen gives more pixels than logical ones: back to the
  // region's size, so each sample is the pixel under its place.
  QImage image = grabbed.toImage().convertToFormat(QImage::Format_RGB32);
  // At 2x scaling a 100x50 region grabs 200x100 pixels; nearest-pixel scaling returns it to
  // 100x50.
  if (image.width() != region.width || image.height() != region.height) {
    image = image.scaled(region.width, region.height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  }
  halvorn::audio::ScreenPixels pixels{region.width, region.height, {}};
  pixels.pixels.reserve(static_cast<size_t>(region.width) * static_cast<size_t>(region.height));
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
    // RGB32 pixels are 0xffRRGGBB; the mask drops the alpha byte, so 0xff336699 becomes 0x336699,
    // and pixel (x, y) lands at y * width + x.
    for (int x = 0; x < image.width(); ++x) pixels.pixels.push_back(row[x] & 0x00FFFFFF);
  }
  return pixels;
}

}  // namespace dui
