#include "ui/qt/qt_menu.h"

#include <QAction>
#include <QTimer>
#include <string>

namespace dui {

QtMenuPresenter::QtMenuPresenter(CMenuWnd& menu) : model_(menu) {}

QtMenuPresenter::~QtMenuPresenter() = default;

bool QtMenuPresenter::Show() {
  if (!model_.IsOpen()) return false;
  menu_ = std::make_unique<QMenu>();
  Fill(*menu_, model_.GetItems());
  // Qt hides the popup before it reports the triggered action, so the
  // dismissal is looked at once that report has had its turn: a chosen item
  // has closed the model by then, anything else dismisses it.
  QObject::connect(menu_.get(), &QMenu::aboutToHide, menu_.get(), [this] {
    QTimer::singleShot(0, menu_.get(), [this] {
      if (model_.IsOpen()) model_.DestroyMenu();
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
    const QString text = QString::fromStdString(item.ShownText());
    QAction* action = nullptr;
    if (!item.children.empty()) {
      QMenu* submenu = menu.addMenu(text);
      Fill(*submenu, item.children);
      action = submenu->menuAction();
    } else {
      action = menu.addAction(text);
      action->setCheckable(item.checked);
      action->setChecked(item.checked);
      QObject::connect(action, &QAction::triggered, &menu, [this, name = item.name] { model_.ChooseItem(name); });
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

}  // namespace dui
