/*
 * Shows one QSystemTrayIcon for each CTrayIcon model. QtTrayHost installs itself as the models'
 * backend, makes a presenter the first time an icon is shown and drops it when the icon is gone. A
 * presenter creates its Qt icon on the first visible Update and turns Qt activations into the
 * model's mouse messages.
 */
#include "ui/qt/qt_tray.h"

#include <QIcon>

#include "ui/resource_manager.h"

namespace dui {

halvorn::LParam TrayMouseMessage(QSystemTrayIcon::ActivationReason reason) {
  switch (reason) {
    case QSystemTrayIcon::Trigger:
      return kWmLButtonUp;
    case QSystemTrayIcon::Context:
      return kWmRButtonUp;
    case QSystemTrayIcon::DoubleClick:
      return kWmLButtonDblClk;
    // Middle clicks and any other reason give 0, which the activation handler skips.
    default:
      return 0;
  }
}

QtTrayPresenter::QtTrayPresenter(CTrayIcon& tray) : model_(tray) {}

QtTrayPresenter::~QtTrayPresenter() = default;

bool QtTrayPresenter::Update() {
  if (!model_.IsVisible()) {
    if (icon_) icon_->hide();
    return false;
  }
  // No icon is made without a tray; a later Update tries again.
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return false;
  if (!icon_) {
    icon_ = std::make_unique<QSystemTrayIcon>();
    // The icon is the connection's context, so the handler goes with the icon, which the presenter
    // owns, and never outlives this.
    QObject::connect(icon_.get(), &QSystemTrayIcon::activated, icon_.get(),
                     [this](QSystemTrayIcon::ActivationReason reason) {
                       if (const halvorn::LParam message = TrayMouseMessage(reason)) model_.OnMouse(message);
                     });
  }
  // The icon is a skin resource name or a path; an unreadable one leaves Qt's blank icon.
  const auto path = CResourceManager::GetInstance().ResolvePath(model_.GetIcon());
  icon_->setIcon(QIcon(QString::fromStdString(path ? path->string() : model_.GetIcon())));
  icon_->setToolTip(QString::fromStdString(model_.GetTooltipText()));
  icon_->show();
  return true;
}

QtTrayHost::QtTrayHost() { CTrayIcon::SetBackend(this); }

QtTrayHost::~QtTrayHost() {
  // Only clears the backend if it is still this host, so one installed later stays.
  if (CTrayIcon::GetBackend() == this) CTrayIcon::SetBackend(nullptr);
}

QtTrayPresenter* QtTrayHost::PresenterFor(const CTrayIcon& tray) const {
  auto found = icons_.find(&tray);
  return found == icons_.end() ? nullptr : found->second.get();
}

void QtTrayHost::OnTrayIconShown(CTrayIcon& tray) {
  // operator[] inserts a null entry the first time; later calls reuse the presenter and only
  // refresh it.
  auto& presenter = icons_[&tray];
  if (!presenter) presenter = std::make_unique<QtTrayPresenter>(tray);
  presenter->Update();
}

// Erasing destroys the presenter and with it the Qt icon.
void QtTrayHost::OnTrayIconGone(CTrayIcon& tray) { icons_.erase(&tray); }

}  // namespace dui
