// Shows the core's windows with Qt: one frameless top-level QWidget per
// shown CWindowWnd, painting its control tree with QtPainter and feeding
// mouse and keyboard input to its paint manager.
#pragma once

#include <QImage>
#include <QScreen>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <map>

#include "ui/window.h"

namespace dui {

class QtHostWidget;

// The registry of CWindowWnd <-> widget. Installs itself as the windows'
// backend while it lives (one at a time; main thread; needs a QApplication).
class QtWindowHost : public IWindowBackend {
 public:
  QtWindowHost();
  ~QtWindowHost() override;
  QtWindowHost(const QtWindowHost&) = delete;
  QtWindowHost& operator=(const QtWindowHost&) = delete;

  // The widget showing the window, or null while it has none.
  QWidget* WidgetFor(const CWindowWnd& window) const;
  // Called once, right after the first frame of any window was painted.
  void SetFirstPaintHandler(std::function<void()> handler);

  void OnWindowShown(CWindowWnd& window, bool shown) override;
  void OnWindowRectChanged(CWindowWnd& window) override;
  void OnWindowModal(CWindowWnd& window, bool modal) override;
  void OnWindowGone(CWindowWnd& window) override;
  void OnWindowStateChanged(CWindowWnd& window) override;
  void OnWindowRaised(CWindowWnd& window) override;

 private:
  QtHostWidget* Create(CWindowWnd& window);

  std::map<const CWindowWnd*, QtHostWidget*> widgets_;
};

// Maps a Qt key to the core's key code; 0 for keys the core has no code for.
uint32_t ToCoreKey(int qtKey);

// The layout DPI for windows on the screen: 144 on screens larger than
// 1500 x 960, else 96.
int ScreenLayoutDpi(const QScreen& screen);

// Paints a window's tree (laid out first) into an image of the window's
// size at its DPI, without showing it; a null image for a window without a
// layout or with an empty size.
QImage RenderWindow(CWindowWnd& window);
// The same, saved as a PNG; false when nothing could be rendered or saved.
bool RenderWindowToPng(CWindowWnd& window, const std::filesystem::path& path);

}  // namespace dui
