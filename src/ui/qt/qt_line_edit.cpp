#include "ui/qt/qt_line_edit.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QRegularExpressionValidator>
#include <algorithm>

namespace dui {

QtLineEditOverlay* QtLineEditOverlay::Attach(QWidget* host, CPaintManagerUI& manager) {
  return new QtLineEditOverlay(host, manager);
}

QtLineEditOverlay::QtLineEditOverlay(QWidget* host, CPaintManagerUI& manager)
    : QObject(host), manager_(&manager), line_(new QLineEdit(host)),
      digits_(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), line_)) {
  line_->hide();
  line_->setFrame(false);
  line_->installEventFilter(this);
  manager.AddNotifier(this);
  QObject::connect(line_, &QLineEdit::textEdited, this, [this](const QString& text) {
    CEditUI* edit = Edit();
    if (!edit) return;
    syncing_ = true;
    edit->SetText(text.toStdString());
    edit->SetSel(true);
    syncing_ = false;
  });
}

QtLineEditOverlay::~QtLineEditOverlay() { Detach(); }

void QtLineEditOverlay::Detach() {
  End();
  if (!manager_) return;
  // A window's widget may learn of the window's end after its manager died.
  const auto alive = CPaintManagerUI::Managers();
  if (std::find(alive.begin(), alive.end(), manager_) != alive.end()) manager_->RemoveNotifier(this);
  manager_ = nullptr;
}

CEditUI* QtLineEditOverlay::Edit() const {
  // A control leaving the tree loses the focus without a killfocus.
  return manager_ && edit_ && manager_->GetFocus() == edit_ ? edit_ : nullptr;
}

void QtLineEditOverlay::Notify(TNotifyUI& msg) {
  if (msg.type == kNotifySetFocus) {
    // A rich edit keeps its own multi-line editing.
    auto* edit = dynamic_cast<CEditUI*>(msg.sender);
    if (edit && edit->GetClass() == "Edit" && manager_->GetFocus() == edit) Begin(*edit);
  } else if (msg.sender != edit_ || !edit_) {
    return;
  } else if (msg.type == kNotifyKillFocus) {
    Commit(*edit_);
    End();
  } else if (msg.type == kNotifyTextChanged && !syncing_) {
    // The edit changed its own text (its limits): that is reported already.
    committed_ = edit_->GetText();
    line_->setText(QString::fromStdString(committed_));
  }
}

void QtLineEditOverlay::Begin(CEditUI& edit) {
  edit_ = &edit;
  original_ = committed_ = edit.GetText();
  const CDuiRect& pos = edit.GetPos();
  line_->setGeometry(pos.left, pos.top, std::max(pos.GetWidth(), 1), std::max(pos.GetHeight(), 1));
  // The edit counts characters, QLineEdit UTF-16 units: only the odd emoji differs.
  line_->setMaxLength(edit.GetMaxChar() > 0 ? edit.GetMaxChar() : 32767);
  line_->setEchoMode(edit.IsPasswordMode() ? QLineEdit::Password : QLineEdit::Normal);
  line_->setReadOnly(edit.IsReadOnly());
  line_->setValidator(edit.IsNumberOnly() ? digits_ : nullptr);
  line_->setText(QString::fromStdString(original_));
  line_->show();
  line_->raise();
  line_->setFocus(Qt::OtherFocusReason);
}

void QtLineEditOverlay::End() {
  // Cleared first: hiding the focused QLineEdit moves Qt's focus and comes back here.
  if (!edit_) return;
  edit_ = nullptr;
  line_->hide();
}

void QtLineEditOverlay::Commit(CEditUI& edit) {
  if (edit.GetText() == committed_) return;
  committed_ = edit.GetText();
  if (manager_) manager_->SendNotify(&edit, kNotifyTextChanged);
}

bool QtLineEditOverlay::eventFilter(QObject* watched, QEvent* event) {
  if (watched != line_) return false;
  CEditUI* edit = Edit();
  if (!edit) return false;
  if (event->type() == QEvent::FocusOut) {
    // Its own context menu takes the focus only for a moment.
    if (static_cast<QFocusEvent*>(event)->reason() == Qt::PopupFocusReason) return false;
    Commit(*edit);
    manager_->SetFocus(nullptr);
    return false;
  }
  if (event->type() != QEvent::KeyPress) return false;
  switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      Commit(*edit);
      // The edit itself reports the Return, as it does for typed keys.
      manager_->OnKeyDown(kKeyReturn);
      return true;
    case Qt::Key_Escape:
      syncing_ = true;
      edit->SetText(original_);
      syncing_ = false;
      Commit(*edit);
      manager_->SetFocus(nullptr);
      return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      manager_->OnKeyDown(kKeyTab);
      return true;
    default:
      return false;
  }
}

}  // namespace dui
