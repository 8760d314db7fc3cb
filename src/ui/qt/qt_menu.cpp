#include "ui/qt/qt_menu.h"

#include <QAction>
#include <QTimer>
#include <string>

#include "ui/control.h"
#include "ui/qt/qt_painter.h"

namespace dui {
namespace {

QString Css(DuiColour colour) { return QString("#%1").arg(colour & 0xFFFFFF, 6, 16, QChar('0')); }

// The program's look for popups: a panel with its border, 28 px rows, the
// hot row raised, secondary text for what cannot be chosen.
QString MenuStyleSheet() {
  return QString(
             "QMenu { background: %1; border: 1px solid %2; border-radius: 6px; padding: 4px 0; color: %3; }"
             "QMenu::item { min-height: 28px; padding: 0 24px 0 16px; background: transparent; }"
             "QMenu::item:selected { background: %4; }"
             "QMenu::item:disabled { color: %5; }"
             "QMenu::separator { height: 1px; background: %2; margin: 4px 8px; }")
      .arg(Css(look::kPanel), Css(look::kEdge), Css(look::kTextPrimary), Css(look::kRaisedHot),
           Css(look::kTextDisabled));
}

}  // namespace

QtMenuPresenter::QtMenuPresenter(CMenuWnd& menu) : model_(menu) {}

QtMenuPresenter::~QtMenuPresenter() = default;

bool QtMenuPresenter::Show() {
  if (detached_ || !model_.IsOpen()) return false;
  menu_ = std::make_unique<QMenu>();
  menu_->setStyleSheet(MenuStyleSheet());
  Fill(*menu_, model_.GetItems());
  // Qt hides the popup before it reports the triggered action, so the
  // dismissal is looked at once that report has had its turn: a chosen item
  // has closed the model by then, anything else dismisses it.
  QObject::connect(menu_.get(), &QMenu::aboutToHide, menu_.get(), [this] {
    QTimer::singleShot(0, menu_.get(), [this] {
      if (!detached_ && model_.IsOpen()) model_.DestroyMenu();
    });
  });
  const CDuiRect rect = model_.GetRect();
  menu_->setMinimumWidth(rect.GetWidth());
  menu_->popup(QPoint(rect.left, rect.top));
  return true;
}

void QtMenuPresenter::Fill(QMenu& menu, const std::vector<MenuItem>& items) {
  for (const MenuItem& item : items) {
    if (!item.visible) continue;
    const std::string shown = item.ShownText();
    // Qt draws the item; a script whose font comes on first use needs it now.
    QtFontTable::PrepareFor(shown);
    const QString text = QString::fromStdString(shown);
    QAction* action = nullptr;
    if (!item.children.empty()) {
      QMenu* submenu = menu.addMenu(text);
      Fill(*submenu, item.children);
      action = submenu->menuAction();
    } else {
      action = menu.addAction(text);
      action->setCheckable(item.checked);
      action->setChecked(item.checked);
      QObject::connect(action, &QAction::triggered, &menu, [this, name = item.name] {
        if (!detached_) model_.ChooseItem(name);
      });
    }
    action->setObjectName(QString::fromStdString(item.name));
    action->setEnabled(item.enabled);
  }
}

QAction* QtMenuPresenter::ActionFor(std::string_view name) const {
  if (!menu_) return nullptr;
  const QString wanted = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
  return menu_->findChild<QAction*>(wanted);
}

void QtMenuPresenter::Detach() {
  detached_ = true;
  if (menu_) menu_->hide();
}

QtMenuHost::QtMenuHost() { CMenuWnd::SetBackend(this); }

QtMenuHost::~QtMenuHost() {
  if (CMenuWnd::GetBackend() == this) CMenuWnd::SetBackend(nullptr);
}

QMenu* QtMenuHost::PopupFor(const CMenuWnd& menu) const {
  auto found = shown_.find(&menu);
  return found == shown_.end() ? nullptr : found->second->Menu();
}

void QtMenuHost::OnMenuOpened(CMenuWnd& menu) {
  OnMenuClosed(menu);  // a popup still up for the model gives way
  auto& presenter = shown_[&menu];
  presenter = std::make_unique<QtMenuPresenter>(menu);
  presenter->Show();
}

void QtMenuHost::OnMenuClosed(CMenuWnd& menu) {
  auto found = shown_.find(&menu);
  if (found == shown_.end()) return;
  // Choosing an item closes the model inside the popup's triggered signal,
  // and dismissing it inside a call queued on the popup: neither may delete it.
  found->second->Detach();
  closed_.push_back(std::move(found->second));
  shown_.erase(found);
  QTimer::singleShot(0, &context_, [this] { closed_.clear(); });
}

}  // namespace dui
