#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "support/qt_test_app.h"
#include "ui/edit.h"
#include "ui/qt/qt_event_loop.h"
#include "ui/qt/qt_window_host.h"
#include "ui/window.h"

namespace dui {
namespace {

class EditWindow : public WindowImplBase {
 public:
  // "type:control" for every edit notification but the focus ones.
  std::vector<std::string> notes;

  void Notify(TNotifyUI& msg) override {
    if (msg.type == kNotifyTextChanged || msg.type == kNotifyReturn) notes.push_back(msg.type + ":" + msg.sender->GetName());
  }

 protected:
  std::string GetSkinFile() override {
    return R"(<Window size="240,130">
      <Font id="1" name="DejaVu Sans" size="20"/>
      <VerticalLayout>
        <Edit name="name" height="30" text="old" maxchar="6"/>
        <Edit name="number" height="30" numberonly="true" minvalue="1" maxvalue="500" align="right" font="1"/>
        <Edit name="pin" height="30" password="true"/>
        <Edit name="note" height="0"/>
      </VerticalLayout>
    </Window>)";
  }
};

class QtLineEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::TestApp();
    ASSERT_TRUE(window_.Create(0, "edits", {50, 50, 0, 0}, &queue_));
    window_.ShowWindow(true);
    QCoreApplication::processEvents();
    window_.GetPaintManager().UpdateLayout();
  }

  // Gives the edit the focus the way a click or Tab does and returns the line edit over it.
  QLineEdit* Focus(const char* name) {
    edit_ = static_cast<CEditUI*>(window_.GetPaintManager().FindControl(name));
    window_.GetPaintManager().SetFocus(edit_);
    auto* line = host_.WidgetFor(window_)->findChild<QLineEdit*>();
    return line && line->isVisible() ? line : nullptr;
  }

  halvorn::MessageQueue queue_;
  QtEventLoop loop_{queue_};
  QtWindowHost host_;
  EditWindow window_;
  CEditUI* edit_ = nullptr;
};

TEST_F(QtLineEditTest, LineEditTakesTheEditsPlaceAndSettings) {
  struct Case {
    const char* edit;
    QLineEdit::EchoMode echo;
    bool digitsOnly;
    Qt::Alignment align;
    int fontPixels;
  };
  // The window shows without one: it is made when an edit first takes the focus.
  EXPECT_EQ(host_.WidgetFor(window_)->findChild<QLineEdit*>(), nullptr);
  for (const Case& c : {Case{"name", QLineEdit::Normal, false, Qt::AlignLeft, 14},
                        Case{"number", QLineEdit::Normal, true, Qt::AlignRight, 20},
                        Case{"pin", QLineEdit::Password, false, Qt::AlignLeft, 14}}) {
    SCOPED_TRACE(c.edit);
    QLineEdit* line = Focus(c.edit);
    ASSERT_TRUE(line);
    // Inside the edit, leaving its focus border and text padding visible.
    const CDuiRect& pos = edit_->GetPos();
    const QRect inside(pos.left + 1, pos.top + 1, pos.GetWidth() - 2, pos.GetHeight() - 2);
    EXPECT_TRUE(inside.contains(line->geometry())) << line->geometry().x() << "," << line->geometry().y();
    EXPECT_EQ(line->geometry().height(), inside.height());
    EXPECT_EQ(line->text().toStdString(), edit_->GetText());
    EXPECT_EQ(line->echoMode(), c.echo);
    EXPECT_EQ(line->validator() != nullptr, c.digitsOnly);
    EXPECT_EQ(line->alignment() & Qt::AlignHorizontal_Mask, c.align);
    EXPECT_EQ(line->font().pixelSize(), c.fontPixels);
  }
  window_.GetPaintManager().SetFocus(nullptr);
  EXPECT_FALSE(host_.WidgetFor(window_)->findChild<QLineEdit*>()->isVisible());
}

TEST_F(QtLineEditTest, ReturnCommitsTheTypedText) {
  QLineEdit* line = Focus("name");
  ASSERT_TRUE(line);
  // Qt's focus moved from the window's widget to the line edit; the edit keeps the core's.
  QCoreApplication::processEvents();
  EXPECT_EQ(QApplication::focusWidget(), line);
  EXPECT_EQ(window_.GetPaintManager().GetFocus(), edit_);
  QTest::keyClicks(line, "er and more");  // six characters at most
  EXPECT_EQ(edit_->GetText(), "older ");
  EXPECT_TRUE(window_.notes.empty());  // nothing reported while typing
  QTest::keyClick(line, Qt::Key_Return);
  EXPECT_EQ(window_.notes, (std::vector<std::string>{"textchanged:name", "return:name"}));
  EXPECT_TRUE(line->isVisible());  // Return keeps the focus
  // Losing the focus reports only what changed since.
  window_.GetPaintManager().SetFocus(nullptr);
  EXPECT_EQ(window_.notes.size(), 2u);
  EXPECT_FALSE(line->isVisible());
}

TEST_F(QtLineEditTest, TheLimitCountsCharactersNotUtf16Units) {
  QLineEdit* line = Focus("name");
  ASSERT_TRUE(line);
  line->setText({});
  // Six characters of which four take two UTF-16 units each; the seventh goes.
  QInputMethodEvent typed;
  typed.setCommitString(QString::fromUtf8("a\U0001F600\U0001F600b\U0001F600\U0001F600c"));
  QApplication::sendEvent(line, &typed);
  EXPECT_EQ(edit_->GetText(), "a\U0001F600\U0001F600b\U0001F600\U0001F600");
  EXPECT_EQ(line->text().toStdString(), edit_->GetText());
}

TEST_F(QtLineEditTest, TheLineEditFollowsItsEditThroughLayoutChanges) {
  QLineEdit* line = Focus("number");
  ASSERT_TRUE(line);
  const int top = line->geometry().top();
  // The edit above grows: the focused edit moves down and its line edit with it.
  window_.GetPaintManager().FindControl("name")->SetFixedHeight(60);
  host_.WidgetFor(window_)->repaint();
  EXPECT_EQ(line->geometry().top(), top + 30);
  // Hidden, it gives up the native line edit.
  edit_->SetVisible(false);
  host_.WidgetFor(window_)->repaint();
  EXPECT_FALSE(line->isVisible());
}

TEST_F(QtLineEditTest, FocusLossCommitsWithTheEditsLimits) {
  QLineEdit* line = Focus("number");
  ASSERT_TRUE(line);
  QTest::keyClicks(line, "9x99");  // letters never get in; the edit clamps to its maximum
  EXPECT_EQ(line->text(), "999");
  window_.GetPaintManager().SetFocus(nullptr);
  EXPECT_EQ(edit_->GetText(), "500");
  EXPECT_EQ(window_.notes, std::vector<std::string>{"textchanged:number"});
}

TEST_F(QtLineEditTest, EscapeRestoresTheTextAndDropsTheFocus) {
  QLineEdit* line = Focus("name");
  ASSERT_TRUE(line);
  QTest::keyClicks(line, "!!");
  QTest::keyClick(line, Qt::Key_Return);
  QTest::keyClicks(line, "?");
  EXPECT_EQ(edit_->GetText(), "old!!?");
  QTest::keyClick(line, Qt::Key_Escape);
  EXPECT_EQ(edit_->GetText(), "old");
  EXPECT_EQ(window_.GetPaintManager().GetFocus(), nullptr);
  EXPECT_FALSE(line->isVisible());
  // The committed "old!!" was reported, so going back to "old" is too.
  EXPECT_EQ(window_.notes, (std::vector<std::string>{"textchanged:name", "return:name", "textchanged:name"}));
}

}  // namespace
}  // namespace dui
