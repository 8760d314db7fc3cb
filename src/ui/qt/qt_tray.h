// A QSystemTrayIcon for a CTrayIcon, where the desktop has a tray. Without
// one nothing is shown: the main window simply stays on the taskbar.
#pragma once

#include <QSystemTrayIcon>
#include <map>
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

// Shows every tray icon the program creates while it lives: installs
// itself as the icons' backend (one at a time; main thread; needs a
// QApplication).
class QtTrayHost : public ITrayBackend {
 public:
  QtTrayHost();
  ~QtTrayHost() override;
  QtTrayHost(const QtTrayHost&) = delete;
  QtTrayHost& operator=(const QtTrayHost&) = delete;

  // The presenter of a created icon, or null.
  QtTrayPresenter* PresenterFor(const CTrayIcon& tray) const;

  void OnTrayIconShown(CTrayIcon& tray) override;
  void OnTrayIconGone(CTrayIcon& tray) override;

 private:
  std::map<const CTrayIcon*, std::unique_ptr<QtTrayPresenter>> icons_;
};

}  // namespace dui
