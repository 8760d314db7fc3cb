// Lends the focused one-line edit of a window a native QLineEdit, so typing
// gets Qt's input methods, clipboard and selection. The QLineEdit sits over
// the edit while it has the focus; what is typed goes into the edit's text
// as it is typed (so the edit's limits on focus loss see it), and the
// edit's "textchanged" goes out when the text is committed: on Return
// (followed by the edit's "return") and on focus loss. Escape puts the text
// back as it was when the edit took the focus and drops the focus. The
// QLineEdit is made when an edit first takes the focus: a window shows
// before it needs one.
#pragma once

#include <QLineEdit>
#include <QObject>
#include <QValidator>
#include <string>

#include "ui/edit.h"
#include "ui/paint_manager.h"

namespace dui {

class QtLineEditOverlay : public QObject, public INotifyUI {
 public:
  // Creates the overlay as a child of host (the widget showing manager's
  // window) and listens to manager's focus notifications.
  static QtLineEditOverlay* Attach(QWidget* host, CPaintManagerUI& manager);
  ~QtLineEditOverlay() override;

  // The manager goes away: stop listening and hide.
  void Detach();

  // Null until an edit first took the focus.
  QLineEdit* LineEdit() const { return line_; }
  // The edit now edited natively, or null.
  CEditUI* Edit() const;

  void Notify(TNotifyUI& msg) override;
  // Places the line edit over its edit again (the layout may have moved it)
  // with the edit's font and colours; hides it when the edit is hidden.
  void FollowEdit();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QtLineEditOverlay(QWidget* host, CPaintManagerUI& manager);
  // A text with characters of a script whose font is added on first use:
  // the font comes now, and the line edit takes it up.
  void TakeFontsFor(const std::string& text);
  // The line edit, made on first use.
  QLineEdit& Line();
  void Begin(CEditUI& edit);
  void End();
  // Sends "textchanged" when the edit's text differs from the last commit.
  void Commit(CEditUI& edit);

  CPaintManagerUI* manager_;
  QWidget* host_;
  QLineEdit* line_ = nullptr;     // a child of host_
  QValidator* digits_ = nullptr;  // a child of line_
  CEditUI* edit_ = nullptr;
  std::string original_;   // when the edit took the focus
  std::string committed_;  // as last reported
  bool syncing_ = false;
};

}  // namespace dui
