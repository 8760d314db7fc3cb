// Shows an open CMenuWnd as a QMenu at the model's rectangle. Picking an
// action chooses the model's item (the owner gets the menu-click message);
// dismissing the popup closes the model.
#pragma once

#include <QMenu>
#include <memory>
#include <string_view>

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

 private:
  void Fill(QMenu& menu, const std::vector<MenuItem>& items);

  CMenuWnd& model_;
  std::unique_ptr<QMenu> menu_;
};

}  // namespace dui
