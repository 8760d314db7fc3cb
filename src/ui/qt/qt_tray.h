// A QSystemTrayIcon for a CTrayIcon, where the desktop has a tray. Without
// one nothing is shown: the main window simply stays on the taskbar.
#pragma once

#include <QSystemTrayIcon>
#include <memory>

#include "ui/tray_icon.h"

namespace dui {

// The tray notification's mouse message for an activation; 0 for reasons
// the model has no message for.
halvorn::LParam TrayMouseMessage(QSystemTrayIcon::ActivationReason reason);

class QtTrayPresenter {
 public:
  // The model must outlive the presenter.
  explicit QtTrayPresenter(CTrayIcon& tray);
  ~QtTrayPresenter();
  QtTrayPresenter(const QtTrayPresenter&) = delete;
  QtTrayPresenter& operator=(const QtTrayPresenter&) = delete;

  // Shows the model's icon and tooltip (or hides it once the model's icon is
  // gone); false when there is no tray or nothing to show.
  bool Update();
  bool IsShown() const { return icon_ && icon_->isVisible(); }

 private:
  CTrayIcon& model_;
  std::unique_ptr<QSystemTrayIcon> icon_;
};

}  // namespace dui
