#include "ui/qt/qt_window_host.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QIcon>
#include <QPainterPath>
#include <QScreen>
#include <QToolTip>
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
#include <QMoveEvent>
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/debug_output.h"
#include "ui/qt/qt_line_edit.h"
#include "ui/qt/qt_painter.h"
#include "ui/resource_manager.h"

namespace dui {
namespace {

CPaintManagerUI* ManagerOf(CWindowWnd* window) {
  auto* impl = dynamic_cast<WindowImplBase*>(window);
  return impl ? &impl->GetPaintManager() : nullptr;
}

// The window's corner rounding in pixels; none while it fills the screen.
QSizeF CornerRadii(const CPaintManagerUI& manager, bool maximized) {
  const CDuiSize round = manager.GetDPI().Scale(manager.GetWindowInfo().roundCorner);
  if (maximized || (round.cx <= 0 && round.cy <= 0)) return {};
  return {round.cx / 2.0, round.cy / 2.0};
}

// Whether the dirty rectangle reaches into a rounded corner of the window.
bool TouchesCorner(const CDuiRect& dirty, CDuiSize size, QSizeF corners) {
  const int width = static_cast<int>(std::ceil(corners.width()));
  const int height = static_cast<int>(std::ceil(corners.height()));
  const CDuiRect inner{width, height, size.cx - width, size.cy - height};
  // Clear of the corners: within the inner columns or the inner rows.
  const bool betweenColumns = dirty.left >= inner.left && dirty.right <= inner.right;
  const bool betweenRows = dirty.top >= inner.top && dirty.bottom <= inner.bottom;
  return !betweenColumns && !betweenRows;
}

// Root, then the popup layer (an open combo list) over everything; outside
// the rounded corners nothing is drawn.
void PaintTree(CPaintManagerUI& manager, QPainter& qpainter, const CDuiRect& dirty, QSizeF corners) {
  CControlUI* root = manager.GetRoot();
  if (!root) return;
  // Only a paint that reaches a rounded corner needs the outline's clip;
  // a path clip makes every control's own clip far slower.
  if (!corners.isEmpty() && TouchesCorner(dirty, manager.GetClientSize(), corners)) {
    const CDuiSize size = manager.GetClientSize();
    QPainterPath outline;
    outline.addRoundedRect(QRectF(0, 0, size.cx, size.cy), corners.width(), corners.height());
    qpainter.setRenderHint(QPainter::Antialiasing);
    qpainter.setClipPath(outline);
  }
  // The font table holds the fonts of the window being painted.
  if (!manager.GetFonts().empty()) QtFontTable::Use(manager.GetFonts());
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

std::function<void()>& FirstPaintHandler() {
  static std::function<void()> handler;
  return handler;
}

CDuiPoint ToPoint(const QPointF& point) { return {qRound(point.x()), qRound(point.y())}; }

Qt::CursorShape ToQtCursor(CursorShape shape) {
  static constexpr std::pair<CursorShape, Qt::CursorShape> kCursors[] = {
      {CursorShape::kArrow, Qt::ArrowCursor},       {CursorShape::kIBeam, Qt::IBeamCursor},
      {CursorShape::kWait, Qt::WaitCursor},         {CursorShape::kCross, Qt::CrossCursor},
      {CursorShape::kUpArrow, Qt::UpArrowCursor},   {CursorShape::kSize, Qt::SizeAllCursor},
      {CursorShape::kIcon, Qt::ArrowCursor},        {CursorShape::kSizeNwse, Qt::SizeFDiagCursor},
      {CursorShape::kSizeNesw, Qt::SizeBDiagCursor}, {CursorShape::kSizeWe, Qt::SizeHorCursor},
      {CursorShape::kSizeNs, Qt::SizeVerCursor},    {CursorShape::kSizeAll, Qt::SizeAllCursor},
      {CursorShape::kNo, Qt::ForbiddenCursor},      {CursorShape::kHand, Qt::PointingHandCursor},
  };
  for (const auto& [core, qt] : kCursors) {
    if (core == shape) return qt;
  }
  return Qt::ArrowCursor;
}

// The resize cursor for a mask of size-box edges.
Qt::CursorShape EdgeCursor(unsigned edges) {
  using M = CPaintManagerUI;
  const bool horizontal = edges & (M::kEdgeLeft | M::kEdgeRight);
  const bool vertical = edges & (M::kEdgeTop | M::kEdgeBottom);
  if (horizontal && vertical) {
    const bool falling = ((edges & M::kEdgeLeft) && (edges & M::kEdgeTop)) ||
                         ((edges & M::kEdgeRight) && (edges & M::kEdgeBottom));
    return falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
  }
  return horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor;
}

Qt::Edges ToQtEdges(unsigned edges) {
  using M = CPaintManagerUI;
  Qt::Edges result;
  if (edges & M::kEdgeLeft) result |= Qt::LeftEdge;
  if (edges & M::kEdgeTop) result |= Qt::TopEdge;
  if (edges & M::kEdgeRight) result |= Qt::RightEdge;
  if (edges & M::kEdgeBottom) result |= Qt::BottomEdge;
  return result;
}

// The layout may name the window's own icon (<Window icon="...">); otherwise
// the application's icon shows.
std::optional<std::string> LayoutIcon(const CPaintManagerUI& manager) {
  for (const auto& [name, value] : manager.GetWindowInfo().attributes) {
    if (AttributeNameIs(name, "icon")) return value;
  }
  return std::nullopt;
}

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
      // Rounded corners show the desktop through them.
      if (!CornerRadii(*manager, false).isEmpty()) setAttribute(Qt::WA_TranslucentBackground);
      if (const auto icon = LayoutIcon(*manager)) {
        if (const auto path = CResourceManager::GetInstance().ResolvePath(*icon)) {
          setWindowIcon(QIcon(QString::fromStdString(path->string())));
        }
      }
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
    const auto [least, most] = SizeLimits();
    if (isMaximized() || isMinimized()) {  // the desktop owns the geometry then
      setMinimumSize(least);
      setMaximumSize(most);
      return;
    }
    // A copy: the resize events of what follows write sizes back into the window.
    const CDuiRect rect = window_->GetWindowRect();
    const QSize size(std::max(rect.GetWidth(), 1), std::max(rect.GetHeight(), 1));
    // Qt holds a widget to the limits in force, and a DPI change moves the
    // size and the limits together: the old limits must not clamp the new
    // size, and the new ones apply once the widget has it (a size they do
    // not allow is then held to them, and the window follows).
    if (size != size.expandedTo(minimumSize()).boundedTo(maximumSize())) {
      setMinimumSize(0, 0);
      setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    setGeometry(QRect(QPoint(rect.left, rect.top), size));
    setMinimumSize(least);
    setMaximumSize(most);
  }

  void FollowWindowState() {
    if (!window_) return;
    if (window_->IsMinimized()) {
      showMinimized();
    } else if (window_->IsMaximized()) {
      showMaximized();
    } else {
      showNormal();
    }
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    CPaintManagerUI* manager = Manager();
    if (!manager) return;
    painting_ = true;
    requested_ = QRect();
    manager->UpdateLayout();
    // What was invalidated outside this paint's region gets its own paint.
    const QRect extra = ToQRect(manager->TakeInvalidRect());
    painting_ = false;
    const QRect dirty = event->rect();
    if (lineEdit_) lineEdit_->FollowEdit();
    QPainter qpainter(this);
    PaintTree(*manager, qpainter, {dirty.left(), dirty.top(), dirty.right() + 1, dirty.bottom() + 1},
              CornerRadii(*manager, isMaximized()));
    if (!extra.isEmpty() && !dirty.contains(extra)) update(extra);
    if (auto handler = std::exchange(FirstPaintHandler(), nullptr)) handler();
  }

  void mousePressEvent(QMouseEvent* event) override {
    CPaintManagerUI* manager = Manager();
    if (!manager) return;
    const CDuiPoint point = ToPoint(event->position());
    if (event->button() == Qt::LeftButton) {
      if (const unsigned edges = ResizeEdgesAt(point)) {
        // The desktop resizes where it can (Wayland, X11); elsewhere we do.
        if (QWindow* handle = windowHandle(); handle && handle->startSystemResize(ToQtEdges(edges))) return;
        resizeEdges_ = edges;
        pressGlobal_ = event->globalPosition().toPoint();
        pressRect_ = window_->GetWindowRect();
        return;
      }
      if (manager->IsInCaption(point) && IsPassive(manager->FindControl(point))) {
        if (isMaximized()) return;
        if (QWindow* handle = windowHandle(); handle && handle->startSystemMove()) return;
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
      if (std::exchange(dragging_, false) || std::exchange(resizeEdges_, 0u)) return;
      manager->OnButtonUp(point);
    } else if (event->button() == Qt::RightButton) {
      manager->OnRightButtonUp(point);
    }
  }

  void mouseDoubleClickEvent(QMouseEvent* event) override {
    CPaintManagerUI* manager = Manager();
    if (!manager || event->button() != Qt::LeftButton) return;
    const CDuiPoint point = ToPoint(event->position());
    // A double click on the caption of a resizable window maximises or restores it.
    if (IsResizable() && manager->IsInCaption(point) && IsPassive(manager->FindControl(point))) {
      window_->PostMessage(kWmSysCommand, window_->IsMaximized() ? kScRestore : kScMaximize);
      return;
    }
    manager->OnDoubleClick(point);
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
    if (resizeEdges_) {
      ResizeBy(event->globalPosition().toPoint() - pressGlobal_);
      return;
    }
    const CDuiPoint point = ToPoint(event->position());
    manager->OnMouseMove(point);
    if (!Manager()) return;  // the move closed the window
    if (const unsigned edges = ResizeEdgesAt(point)) {
      setCursor(EdgeCursor(edges));
    } else {
      CControlUI* under = manager->GetCapture() ? manager->GetCapture() : manager->FindControl(point);
      setCursor(ToQtCursor(under && under->IsEnabled() ? under->GetCursor() : CursorShape::kArrow));
    }
  }

  bool event(QEvent* event) override {
    if (event->type() == QEvent::ToolTip) {
      auto* help = static_cast<QHelpEvent*>(event);
      CPaintManagerUI* manager = Manager();
      CControlUI* under = manager ? manager->FindControl(ToPoint(help->pos())) : nullptr;
      const std::string tip = under ? under->GetToolTip() : std::string();
      if (tip.empty()) {
        QToolTip::hideText();
      } else {
        const CDuiRect& pos = under->GetPos();
        QToolTip::showText(help->globalPos(), QString::fromStdString(tip), this,
                           QRect(pos.left, pos.top, pos.GetWidth(), pos.GetHeight()));
      }
      return true;
    }
    return QWidget::event(event);
  }

  void changeEvent(QEvent* event) override {
    // Minimised or maximised by the desktop: the model follows.
    if (event->type() == QEvent::WindowStateChange && window_) {
      window_->NoteWindowState(isMinimized(), isMaximized());
    }
    QWidget::changeEvent(event);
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

  void moveEvent(QMoveEvent* event) override {
    // Moved by the desktop (a system move, say): the window follows.
    if (!window_ || isMinimized()) return;
    const CDuiRect& rect = window_->GetWindowRect();
    const QPoint topLeft = pos();
    if (topLeft != QPoint(rect.left, rect.top)) {
      window_->SetWindowRect(rect.Offset(topLeft.x() - rect.left, topLeft.y() - rect.top));
    }
  }

  void closeEvent(QCloseEvent* event) override {
    // The window decides (a page may ask first); Qt must not hide it on its own.
    event->ignore();
    if (window_) window_->PostMessage(kWmSysCommand, kScClose);
  }

 private:
  CPaintManagerUI* Manager() const { return window_ ? ManagerOf(window_) : nullptr; }

  bool IsResizable() const {
    CPaintManagerUI* manager = Manager();
    const CDuiRect& box = manager ? manager->GetWindowInfo().sizeBox : CDuiRect{};
    return box.left > 0 || box.top > 0 || box.right > 0 || box.bottom > 0;
  }

  unsigned ResizeEdgesAt(CDuiPoint point) const {
    CPaintManagerUI* manager = Manager();
    return manager && !isMaximized() ? manager->SizeBoxEdgesAt(point) : 0;
  }

  // The layout's smallest and largest sizes at the window's DPI.
  std::pair<QSize, QSize> SizeLimits() const {
    const QSize none(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    CPaintManagerUI* manager = Manager();
    if (!manager) return {QSize(0, 0), none};
    const TWindowInfo& info = manager->GetWindowInfo();
    const CDuiSize least = manager->GetDPI().Scale(info.minSize);
    const CDuiSize most = manager->GetDPI().Scale(info.maxSize);
    return {QSize(std::max(least.cx, 0), std::max(least.cy, 0)),
            QSize(most.cx > 0 ? most.cx : none.width(), most.cy > 0 ? most.cy : none.height())};
  }

  // Our own resizing where the desktop does not offer it: the dragged
  // edges move, within the size limits, and the opposite edges stay.
  void ResizeBy(QPoint delta) {
    using M = CPaintManagerUI;
    CDuiRect rect = pressRect_;
    const int minWidth = minimumWidth(), minHeight = minimumHeight();
    const int maxWidth = maximumWidth(), maxHeight = maximumHeight();
    if (resizeEdges_ & M::kEdgeLeft) {
      rect.left = std::clamp(pressRect_.left + delta.x(), pressRect_.right - maxWidth, pressRect_.right - minWidth);
    }
    if (resizeEdges_ & M::kEdgeRight) {
      rect.right = std::clamp(pressRect_.right + delta.x(), pressRect_.left + minWidth, pressRect_.left + maxWidth);
    }
    if (resizeEdges_ & M::kEdgeTop) {
      rect.top = std::clamp(pressRect_.top + delta.y(), pressRect_.bottom - maxHeight, pressRect_.bottom - minHeight);
    }
    if (resizeEdges_ & M::kEdgeBottom) {
      rect.bottom = std::clamp(pressRect_.bottom + delta.y(), pressRect_.top + minHeight, pressRect_.top + maxHeight);
    }
    window_->SetWindowRect(rect);
  }

  static QRect ToQRect(const CDuiRect& rect) { return QRect(rect.left, rect.top, rect.GetWidth(), rect.GetHeight()); }

  // What is invalidated until the event loop comes round is asked of Qt
  // once: a frame of a lit keyboard invalidates a hundred keys one by one.
  void ScheduleRepaint() {
    if (painting_ || repaintQueued_ || !Manager()) return;
    repaintQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
          repaintQueued_ = false;
          RequestRepaint();
        },
        Qt::QueuedConnection);
  }

  void RequestRepaint() {
    CPaintManagerUI* manager = Manager();
    if (painting_ || !manager) return;
    const QRect rect = ToQRect(manager->TakeInvalidRect());
    if (rect.isEmpty()) return;
    // One growing rectangle rather than a region of many: a hundred keys
    // changing at once would otherwise clip every control of the paint to
    // a hundred rectangles, and the paint covers their bounds anyway.
    requested_ |= rect;
    update(requested_);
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
  bool repaintQueued_ = false;
  QRect requested_;  // asked of Qt since the last paint
  bool dragging_ = false;
  QPoint dragOffset_;
  unsigned resizeEdges_ = 0;  // while we resize the window ourselves
  QPoint pressGlobal_;
  CDuiRect pressRect_;
};

QtWindowHost::QtWindowHost() { CWindowWnd::SetBackend(this); }

QtWindowHost::~QtWindowHost() {
  if (CWindowWnd::GetBackend() == this) CWindowWnd::SetBackend(nullptr);
  for (auto& [window, widget] : widgets_) delete widget;
}

void QtWindowHost::SetFirstPaintHandler(std::function<void()> handler) { FirstPaintHandler() = std::move(handler); }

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
  widget->FollowWindowState();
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

void QtWindowHost::OnWindowStateChanged(CWindowWnd& window) {
  auto found = widgets_.find(&window);
  if (found != widgets_.end() && window.IsWindowVisible()) found->second->FollowWindowState();
}

void QtWindowHost::OnWindowRaised(CWindowWnd& window) {
  auto found = widgets_.find(&window);
  if (found == widgets_.end()) return;
  found->second->raise();
  found->second->activateWindow();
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
  PaintTree(*manager, qpainter, {0, 0, rect.GetWidth(), rect.GetHeight()}, CornerRadii(*manager, window.IsMaximized()));
  return image;
}

int ScreenLayoutDpi(const QScreen& screen) {
  const QSize size = screen.geometry().size();
  return MonitorLayoutDpi({size.width(), size.height()});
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
