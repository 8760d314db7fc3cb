#include "ui/qt/qt_window_host.h"

#include <QApplication>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QWheelEvent>
#include <QWindow>
#include <QCloseEvent>
#include <QResizeEvent>
#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "platform/debug_output.h"
#include "ui/qt/qt_line_edit.h"
#include "ui/qt/qt_painter.h"

namespace dui {
namespace {

CPaintManagerUI* ManagerOf(CWindowWnd* window) {
  auto* impl = dynamic_cast<WindowImplBase*>(window);
  return impl ? &impl->GetPaintManager() : nullptr;
}

// Root, then the popup layer (an open combo list) over everything.
void PaintTree(CPaintManagerUI& manager, QPainter& qpainter, const CDuiRect& dirty) {
  CControlUI* root = manager.GetRoot();
  if (!root) return;
  // The font table holds the fonts of the window being painted.
  if (!manager.GetFonts().empty()) {
    QtFontTable::Clear();
    for (const TFontInfo& font : manager.GetFonts()) QtFontTable::SetFont(font);
  }
  QtPainter painter(qpainter, manager.GetDPI());
  root->DoPaint(painter, dirty);
  if (CControlUI* popup = manager.GetPopup()) {
    painter.PushClip(manager.GetPopupRect());
    popup->DoPaintPopup(painter);
    painter.PopClip();
  }
}

// Pressing on these starts a window drag in the caption area; anything
// else there (buttons, edits, ...) takes the click itself.
bool IsPassive(const CControlUI* control) {
  static constexpr std::array<std::string_view, 7> kPassive = {
      "Control", "Container", "HorizontalLayout", "VerticalLayout", "TabLayout", "Label", "Progress"};
  return !control || std::find(kPassive.begin(), kPassive.end(), control->GetClass()) != kPassive.end();
}

CDuiPoint ToPoint(const QPointF& point) { return {qRound(point.x()), qRound(point.y())}; }

}  // namespace

class QtHostWidget : public QWidget {
 public:
  explicit QtHostWidget(CWindowWnd& window) : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), window_(&window) {
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setWindowTitle(QString::fromStdString(window.GetTitle()));
    if (CPaintManagerUI* manager = Manager()) {
      manager->SetInvalidateHandler([self = QPointer<QtHostWidget>(this)] {
        if (self) self->ScheduleRepaint();
      });
      lineEdit_ = QtLineEditOverlay::Attach(this, *manager);
    }
  }

  ~QtHostWidget() override { Detach(); }

  // The window is gone: this widget only waits for its deletion.
  void Detach() {
    if (CPaintManagerUI* manager = Manager()) manager->SetInvalidateHandler(nullptr);
    if (lineEdit_) lineEdit_->Detach();
    window_ = nullptr;
  }

  void FollowWindowRect() {
    if (!window_) return;
    const CDuiRect& rect = window_->GetWindowRect();
    setGeometry(rect.left, rect.top, std::max(rect.GetWidth(), 1), std::max(rect.GetHeight(), 1));
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    CPaintManagerUI* manager = Manager();
    if (!manager) return;
    painting_ = true;
    manager->UpdateLayout();
    // What was invalidated outside this paint's region gets its own paint.
    const QRect extra = ToQRect(manager->TakeInvalidRect());
    painting_ = false;
    const QRect dirty = event->rect();
    QPainter qpainter(this);
    PaintTree(*manager, qpainter, {dirty.left(), dirty.top(), dirty.right() + 1, dirty.bottom() + 1});
    if (!extra.isEmpty() && !dirty.contains(extra)) update(extra);
  }

  void mousePressEvent(QMouseEvent* event) override {
    CPaintManagerUI* manager = Manager();
    if (!manager) return;
    const CDuiPoint point = ToPoint(event->position());
    if (event->button() == Qt::LeftButton) {
      if (manager->IsInCaption(point) && IsPassive(manager->FindControl(point))) {
        const CDuiRect& rect = window_->GetWindowRect();
        dragOffset_ = event->globalPosition().toPoint() - QPoint(rect.left, rect.top);
        dragging_ = true;
        return;
      }
      manager->OnButtonDown(point);
    } else if (event->button() == Qt::RightButton) {
      manager->OnRightButtonDown(point);
    }
  }

  void mouseReleaseEvent(QMouseEvent* event) override {
    CPaintManagerUI* manager = Manager();
    if (!manager) return;
    const CDuiPoint point = ToPoint(event->position());
    if (event->button() == Qt::LeftButton) {
      if (std::exchange(dragging_, false)) return;
      manager->OnButtonUp(point);
    } else if (event->button() == Qt::RightButton) {
      manager->OnRightButtonUp(point);
    }
  }

  void mouseDoubleClickEvent(QMouseEvent* event) override {
    CPaintManagerUI* manager = Manager();
    if (manager && event->button() == Qt::LeftButton) manager->OnDoubleClick(ToPoint(event->position()));
  }

  void mouseMoveEvent(QMouseEvent* event) override {
    CPaintManagerUI* manager = Manager();
    if (!manager) return;
    if (dragging_) {
      const QPoint topLeft = event->globalPosition().toPoint() - dragOffset_;
      const CDuiRect& rect = window_->GetWindowRect();
      window_->SetWindowRect(rect.Offset(topLeft.x() - rect.left, topLeft.y() - rect.top));
      return;
    }
    manager->OnMouseMove(ToPoint(event->position()));
  }

  void leaveEvent(QEvent*) override {
    if (CPaintManagerUI* manager = Manager()) manager->OnMouseLeave();
  }

  void wheelEvent(QWheelEvent* event) override {
    CPaintManagerUI* manager = Manager();
    if (manager && event->angleDelta().y() != 0) {
      manager->OnWheel(ToPoint(event->position()), event->angleDelta().y());
    }
  }

  void keyPressEvent(QKeyEvent* event) override {
    CPaintManagerUI* manager = Manager();
    if (!manager) return;
    if (const uint32_t key = ToCoreKey(event->key())) {
      manager->OnKeyDown(key);
      manager = Manager();  // the key may have closed the window
    }
    if (manager) SendText(*manager, event->text());
  }

  void keyReleaseEvent(QKeyEvent* event) override {
    CPaintManagerUI* manager = Manager();
    if (!manager || event->isAutoRepeat()) return;
    if (const uint32_t key = ToCoreKey(event->key())) manager->OnKeyUp(key);
  }

  void inputMethodEvent(QInputMethodEvent* event) override {
    if (CPaintManagerUI* manager = Manager()) SendText(*manager, event->commitString());
  }

  // Tab and Backtab are keys the core handles, not focus moves between widgets.
  bool focusNextPrevChild(bool) override { return false; }

  void focusInEvent(QFocusEvent*) override {
    if (CPaintManagerUI* manager = Manager()) manager->OnWindowFocus(true);
  }
  void focusOutEvent(QFocusEvent*) override {
    // The native line edit over a focused edit took it: the edit keeps the focus.
    if (isAncestorOf(QApplication::focusWidget())) return;
    if (CPaintManagerUI* manager = Manager()) manager->OnWindowFocus(false);
  }

  void resizeEvent(QResizeEvent* event) override {
    // The window manager (or the user) resized us: the window follows.
    if (!window_) return;
    const CDuiRect& rect = window_->GetWindowRect();
    const QSize size = event->size();
    if (size.width() != rect.GetWidth() || size.height() != rect.GetHeight()) {
      window_->SetWindowRect({rect.left, rect.top, rect.left + size.width(), rect.top + size.height()});
    }
  }

  void closeEvent(QCloseEvent* event) override {
    // The window decides (a page may ask first); Qt must not hide it on its own.
    event->ignore();
    if (window_) window_->PostMessage(kWmSysCommand, kScClose);
  }

 private:
  CPaintManagerUI* Manager() const { return window_ ? ManagerOf(window_) : nullptr; }

  static QRect ToQRect(const CDuiRect& rect) { return QRect(rect.left, rect.top, rect.GetWidth(), rect.GetHeight()); }

  void ScheduleRepaint() {
    CPaintManagerUI* manager = Manager();
    if (painting_ || !manager) return;
    const QRect rect = ToQRect(manager->TakeInvalidRect());
    if (!rect.isEmpty()) update(rect);
  }

  void SendText(CPaintManagerUI& manager, const QString& text) {
    for (const char32_t character : text.toUcs4()) {
      // Control characters arrive as keys (Return, Back, Tab, Escape).
      if (character < 0x20 || character == 0x7F) continue;
      if (!Manager()) return;
      manager.OnChar(character);
    }
  }

  CWindowWnd* window_;
  QtLineEditOverlay* lineEdit_ = nullptr;  // a child: goes with this widget
  bool painting_ = false;
  bool dragging_ = false;
  QPoint dragOffset_;
};

QtWindowHost::QtWindowHost() { CWindowWnd::SetBackend(this); }

QtWindowHost::~QtWindowHost() {
  if (CWindowWnd::GetBackend() == this) CWindowWnd::SetBackend(nullptr);
  for (auto& [window, widget] : widgets_) delete widget;
}

QWidget* QtWindowHost::WidgetFor(const CWindowWnd& window) const {
  auto found = widgets_.find(&window);
  return found == widgets_.end() ? nullptr : found->second;
}

QtHostWidget* QtWindowHost::Create(CWindowWnd& window) {
  auto* widget = new QtHostWidget(window);
  widgets_[&window] = widget;
  widget->FollowWindowRect();
  if (window.IsModal()) widget->setWindowModality(Qt::ApplicationModal);
  // A child window stays above its parent's window (a transient parent, not
  // a Qt parent: each widget's lifetime follows its own window).
  if (CWindowWnd* parent = CWindowWnd::FromHandle(window.GetParent())) {
    if (auto found = widgets_.find(parent); found != widgets_.end()) {
      widget->winId();  // makes the native window so that it can have a transient parent
      if (QWindow* handle = widget->windowHandle()) handle->setTransientParent(found->second->windowHandle());
    }
  }
  return widget;
}

void QtWindowHost::OnWindowShown(CWindowWnd& window, bool shown) {
  auto found = widgets_.find(&window);
  if (!shown) {
    if (found != widgets_.end()) found->second->hide();
    return;
  }
  QtHostWidget* widget = found != widgets_.end() ? found->second : Create(window);
  widget->show();
  widget->update();
}

void QtWindowHost::OnWindowRectChanged(CWindowWnd& window) {
  if (auto found = widgets_.find(&window); found != widgets_.end()) found->second->FollowWindowRect();
}

void QtWindowHost::OnWindowModal(CWindowWnd& window, bool modal) {
  auto found = widgets_.find(&window);
  if (found == widgets_.end()) return;  // not shown yet: Create picks the modality up
  QtHostWidget* widget = found->second;
  // Qt applies a modality change only when the widget shows again.
  const bool visible = widget->isVisible();
  if (visible) widget->hide();
  widget->setWindowModality(modal ? Qt::ApplicationModal : Qt::NonModal);
  if (visible) widget->show();
}

void QtWindowHost::OnWindowGone(CWindowWnd& window) {
  auto found = widgets_.find(&window);
  if (found == widgets_.end()) return;
  QtHostWidget* widget = found->second;
  widgets_.erase(found);
  widget->Detach();
  widget->hide();
  // Possibly inside one of the widget's own event handlers: delete later.
  widget->deleteLater();
}

uint32_t ToCoreKey(int qtKey) {
  static constexpr std::pair<int, uint32_t> kKeys[] = {
      {Qt::Key_Return, kKeyReturn}, {Qt::Key_Enter, kKeyReturn}, {Qt::Key_Escape, kKeyEscape},
      {Qt::Key_Backspace, kKeyBack}, {Qt::Key_Delete, kKeyDelete}, {Qt::Key_Tab, kKeyTab},
      {Qt::Key_Backtab, kKeyTab},   {Qt::Key_Space, kKeySpace},   {Qt::Key_Home, kKeyHome},
      {Qt::Key_End, kKeyEnd},       {Qt::Key_Left, kKeyLeft},     {Qt::Key_Up, kKeyUp},
      {Qt::Key_Right, kKeyRight},   {Qt::Key_Down, kKeyDown},
  };
  for (const auto& [qt, core] : kKeys) {
    if (qt == qtKey) return core;
  }
  // Digits and letters have the same codes in both; function keys F1-F24 start at 0x70.
  if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)) {
    return static_cast<uint32_t>(qtKey);
  }
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return 0x70 + static_cast<uint32_t>(qtKey - Qt::Key_F1);
  return 0;
}

QImage RenderWindow(CWindowWnd& window) {
  CPaintManagerUI* manager = ManagerOf(&window);
  const CDuiRect& rect = window.GetWindowRect();
  if (!manager || !manager->GetRoot() || rect.IsEmpty()) return {};
  if (manager->GetClientSize() != CDuiSize{rect.GetWidth(), rect.GetHeight()}) {
    manager->SetClientSize({rect.GetWidth(), rect.GetHeight()});
  }
  manager->UpdateLayout();
  QImage image(rect.GetWidth(), rect.GetHeight(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  // Inches to metres, so that the PNG carries the DPI it was drawn at.
  const int dotsPerMeter = qRound(manager->GetDPI().GetDPI() / 0.0254);
  image.setDotsPerMeterX(dotsPerMeter);
  image.setDotsPerMeterY(dotsPerMeter);
  QPainter qpainter(&image);
  PaintTree(*manager, qpainter, {0, 0, rect.GetWidth(), rect.GetHeight()});
  return image;
}

bool RenderWindowToPng(CWindowWnd& window, const std::filesystem::path& path) {
  const QImage image = RenderWindow(window);
  if (image.isNull()) {
    halvorn::DebugPrintf("window \"%s\": nothing to render", window.GetTitle().c_str());
    return false;
  }
  if (!image.save(QString::fromStdString(path.string()), "PNG")) {
    halvorn::DebugPrintf("window \"%s\": cannot write %s", window.GetTitle().c_str(), path.c_str());
    return false;
  }
  return true;
}

}  // namespace dui
