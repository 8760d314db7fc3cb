/*
 * Keeps one lazily made QLineEdit over whichever one-line CEditUI holds the manager's focus.
 * Notify starts it on a set-focus and commits and ends it on a kill-focus, the textEdited handler
 * copies each keystroke into the edit, and the event filter turns Return, Escape, Tab and
 * focus-out into the manager's own calls. syncing_ marks text the overlay itself writes into the
 * edit, so the edit's textchanged for it is not echoed back into the line edit. committed_ holds
 * the last reported text, so Commit notifies only on a change. Edit() yields null once the edit
 * lost the manager's focus, which stops every handler.
 */
#include "ui/qt/qt_line_edit.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QRegularExpressionValidator>
#include <algorithm>

#include "ui/qt/qt_painter.h"

namespace dui {

QtLineEditOverlay* QtLineEditOverlay::Attach(QWidget* host, CPaintManagerUI& manager) {
  return new QtLineEditOverlay(host, manager);
}

QtLineEditOverlay::QtLineEditOverlay(QWidget* host, CPaintManagerUI& manager)
    : QObject(host), manager_(&manager), host_(host) {
  manager.AddNotifier(this);
}

QLineEdit& QtLineEditOverlay::Line() {
  if (line_) return *line_;
  line_ = new QLineEdit(host_);
  digits_ = new QRegularExpressionValidator(QRegularExpression("[0-9]*"), line_);
  line_->hide();
  line_->setFrame(false);
  line_->installEventFilter(this);
  QObject::connect(line_, &QLineEdit::textEdited, this, [this](const QString& text) {
    CEditUI* edit = Edit();
    if (!edit) return;
    syncing_ = true;
    // Set under syncing_ so Notify ignores any textchanged this raises.
    edit->SetText(text.toStdString());
    edit->SetSel(true);
    syncing_ = false;
    TakeFontsFor(edit->GetText());
    // The edit keeps at most its limit in characters (not UTF-16 units):
    // what it cut goes from the line edit too.
    const QString kept = QString::fromStdString(edit->GetText());
    if (kept != text) {
      // kept.size() counts UTF-16 units: typing a fourth letter into a three-character limit
      // leaves kept as "abc" and the cursor at min(4, 3) = 3.
      const int cursor = std::min<int>(line_->cursorPosition(), kept.size());
      line_->setText(kept);
      line_->setCursorPosition(cursor);
    }
  });
  return *line_;
}

QtLineEditOverlay::~QtLineEditOverlay() { Detach(); }

void QtLineEditOverlay::Detach() {
  End();
  if (!manager_) return;
  // A window's widget may learn of the window's end after its manager died.
  const auto alive = CPaintManagerUI::Managers();
  // Only a manager still listed may be called; otherwise just the pointer is dropped.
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
    // Begins only while the sender still holds the manager's focus.
    if (edit && edit->GetClass() == "Edit" && manager_->GetFocus() == edit) Begin(*edit);
  } else if (msg.sender != edit_ || !edit_) {
    return;
  } else if (msg.type == kNotifyKillFocus) {
    Commit(*edit_);
    End();
  } else if (msg.type == kNotifyTextChanged && !syncing_) {
    // The edit changed its own text (its limits): that is reported already.
    committed_ = edit_->GetText();
    TakeFontsFor(committed_);
    line_->setText(QString::fromStdString(committed_));
  }
}

void QtLineEditOverlay::TakeFontsFor(const std::string& text) {
  // A changed generation means the table took on fonts, so FollowEdit re-reads the edit's font
  // into the line edit.
  const uint64_t generation = QtFontTable::Generation();
  QtFontTable::PrepareFor(text);
  if (QtFontTable::Generation() != generation) FollowEdit();
}

void QtLineEditOverlay::Begin(CEditUI& edit) {
  Line();
  edit_ = &edit;
  original_ = committed_ = edit.GetText();
  // Fonts for the starting text are prepared before FollowEdit reads the edit's font.
  QtFontTable::PrepareFor(original_);
  FollowEdit();
  line_->setEchoMode(edit.IsPasswordMode() ? QLineEdit::Password : QLineEdit::Normal);
  line_->setReadOnly(edit.IsReadOnly());
  line_->setValidator(edit.IsNumberOnly() ? digits_ : nullptr);
  line_->setText(QString::fromStdString(original_));
  line_->show();
  line_->raise();
  line_->setFocus(Qt::OtherFocusReason);
}

void QtLineEditOverlay::FollowEdit() {
  CEditUI* edit = Edit();
  if (!edit || !line_) return;
  if (!edit->IsReallyVisible()) {
    End();
    return;
  }
  // Inside the edit's accent border, from its text padding on.
  const CDPI& dpi = manager_->GetDPI();
  const CDuiRect& pos = edit->GetPos();
  const CDuiRect padding = dpi.Scale(edit->GetTextPadding());
  const int border = dpi.Scale(1);
  // Each side keeps at least one scaled pixel: with pos at (10, 20), 100 wide and 30 high, padding
  // 4 left and right and a border of 1, the area is at (14, 21) and 92 by 28. A non-positive size
  // falls back to a 1 by 1 box at pos.
  const QRect area(pos.left + std::max(padding.left, border), pos.top + border,
                   pos.GetWidth() - std::max(padding.left, border) - std::max(padding.right, border),
                   pos.GetHeight() - 2 * border);
  // Each setter below runs only on a change, so a repeated FollowEdit with nothing moved leaves
  // the widget as it is.
  if (line_->geometry() != area) line_->setGeometry(area.width() > 0 && area.height() > 0 ? area : QRect(pos.left, pos.top, 1, 1));
  const QFont font = QtFontTable::Get(edit->GetFont(), dpi);
  if (line_->font() != font) line_->setFont(font);
  const Qt::Alignment align = edit->GetAlign() == TextHAlign::kRight    ? Qt::AlignRight
                              : edit->GetAlign() == TextHAlign::kCenter ? Qt::AlignHCenter
                                                                        : Qt::AlignLeft;
  if (line_->alignment() != (align | Qt::AlignVCenter)) line_->setAlignment(align | Qt::AlignVCenter);
  // A colour whose top byte (alpha) is 0 counts as unset, and the look's default is used instead.
  const QColor text = QColor::fromRgba(edit->GetTextColor() >> 24 ? edit->GetTextColor() : look::kTextPrimary);
  const QColor background = QColor::fromRgba(edit->GetBkColor() >> 24 ? edit->GetBkColor() : look::kRaised);
  const QString style = QStringLiteral("QLineEdit{border:none;padding:0;background:%1;color:%2;"
                                       "selection-background-color:%3;selection-color:%4}")
                            .arg(background.name(QColor::HexArgb), text.name(QColor::HexArgb),
                                 QColor::fromRgba(look::kAccent).name(), QColor::fromRgba(look::kTextPrimary).name());
  if (line_->styleSheet() != style) line_->setStyleSheet(style);
}

void QtLineEditOverlay::End() {
  // Cleared first: hiding the focused QLineEdit moves Qt's focus and comes back here.
  if (!edit_) return;
  edit_ = nullptr;
  if (line_) line_->hide();
}

void QtLineEditOverlay::Commit(CEditUI& edit) {
  if (edit.GetText() == committed_) return;
  committed_ = edit.GetText();
  if (manager_) manager_->SendNotify(&edit, kNotifyTextChanged);
}

bool QtLineEditOverlay::eventFilter(QObject* watched, QEvent* event) {
  if (!line_ || watched != line_) return false;
  CEditUI* edit = Edit();
  if (!edit) return false;
  if (event->type() == QEvent::FocusOut) {
    // Its own context menu takes the focus only for a moment.
    if (static_cast<QFocusEvent*>(event)->reason() == Qt::PopupFocusReason) return false;
    // Commit runs before the manager's focus is dropped, so the text is reported first.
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
      // The original text goes back under syncing_, and Commit reports it only when it differs
      // from what was last reported.
      syncing_ = true;
      edit->SetText(original_);
      syncing_ = false;
      Commit(*edit);
      manager_->SetFocus(nullptr);
      return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      // Consumed so QLineEdit does not move Qt's focus; the manager moves its own.
      manager_->OnKeyDown(kKeyTab);
      return true;
    default:
      return false;
  }
}

}  // namespace dui
