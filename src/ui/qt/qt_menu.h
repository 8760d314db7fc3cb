// Shows an open CMenuWnd as a QMenu at the model's rectangle. Picking an
// action chooses the model's item (the owner gets the menu-click message);
// dismissing the popup closes the model.
#pragma once

#include <QMenu>
#include <QObject>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "ui/menu.h"

namespace dui {

class QtMenuPresenter {
 public:
  // The model must outlive the presenter.
  explicit QtMenuPresenter(CMenuWnd& menu);
  ~QtMenuPresenter();
  QtMenuPresenter(const QtMenuPresenter&) = delete;
  QtMenuPresenter& operator=(const QtMenuPresenter&) = delete;

  // Builds the popup from the model's items and shows it; false when the
  // model is not open. Showing again rebuilds it.
  bool Show();
  QMenu* Menu() const { return menu_.get(); }
  // The action of a shown item (in a submenu too), or null.
  QAction* ActionFor(std::string_view name) const;
  // The model closed (or is going away): the popup hides and no longer
  // touches it; the presenter only waits for its deletion.
  void Detach();

 private:
  void Fill(QMenu& menu, const std::vector<MenuItem>& items);

  CMenuWnd& model_;
  std::unique_ptr<QMenu> menu_;
  bool detached_ = false;
};

// Shows every menu the program opens while it lives: installs itself as
// the menus' backend (one at a time; main thread; needs a QApplication).
class QtMenuHost : public IMenuBackend {
 public:
  QtMenuHost();
  ~QtMenuHost() override;
  QtMenuHost(const QtMenuHost&) = delete;
  QtMenuHost& operator=(const QtMenuHost&) = delete;

  // The popup showing the open menu, or null.
  QMenu* PopupFor(const CMenuWnd& menu) const;

  void OnMenuOpened(CMenuWnd& menu) override;
  void OnMenuClosed(CMenuWnd& menu) override;

 private:
  std::map<const CMenuWnd*, std::unique_ptr<QtMenuPresenter>> shown_;
  // Closed from inside their popup's own signals: deleted once Qt is done with them.
  std::vector<std::unique_ptr<QtMenuPresenter>> closed_;
  QObject context_;
};

}  // namespace dui
