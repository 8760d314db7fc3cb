/*
 * Drives ShowFileDialog through a real QFileDialog: WhenOpen queues an action that runs once the
 * dialog is showing, checks how it was set up, and then accepts or rejects it the way a user
 * would.
 */
#include "ui/qt/qt_file_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QTimer>
#include <fstream>
#include <functional>

#include "support/qt_test_app.h"
#include "support/temp_dir.h"

namespace dui {
namespace {

class QtFileDialogTest : public ::testing::Test {
 protected:
  void SetUp() override { test::TestApp(); }

  // Does what a user would in the dialog once it is open.
  static void WhenOpen(std::function<void(QFileDialog&)> act) {
    // ShowFileDialog blocks inside the dialog's own modal loop, and a zero-delay single shot first
    // runs from inside that loop; run directly, the action would find no dialog.
    QTimer::singleShot(0, [act = std::move(act)] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_TRUE(dialog);
      act(*dialog);
    });
  }

  QtWindowHost host_;
  // Declared after host_, so host_ is already built when it is passed here.
  QtFileDialogs dialogs_{host_};
  halvorn::test::TempDir dir_;
};

TEST_F(QtFileDialogTest, OpenReturnsTheChosenExistingFile) {
  const auto file = dir_.Path() / "saved.json";
  std::ofstream(file) << "{}";
  WhenOpen([&](QFileDialog& dialog) {
    EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(dialog.fileMode(), QFileDialog::ExistingFile);
    // The pattern list is added in parentheses after the filter name, even though that name
    // already holds it.
    EXPECT_EQ(dialog.nameFilters(), QStringList{"Profile Files(*.json) (*.json)"});
    dialog.selectFile(QString::fromStdString(file.string()));
    QMetaObject::invokeMethod(&dialog, "accept");  // what the Open or Save button does
  });
  const auto chosen = ShowFileDialog({.mode = FileDialogMode::kOpen, .filterName = "Profile Files(*.json)",
                                      .patterns = {"*.json"}, .defaultExtension = "", .initialPath = dir_.Path()});
  EXPECT_EQ(chosen, file);
}

TEST_F(QtFileDialogTest, SaveAddsTheDefaultExtensionAndCancelGivesNothing) {
  WhenOpen([&](QFileDialog& dialog) {
    EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
    dialog.selectFile(QString::fromStdString((dir_.Path() / "macro").string()));
    QMetaObject::invokeMethod(&dialog, "accept");  // what the Open or Save button does
  });
  const FileDialogRequest save{.mode = FileDialogMode::kSave, .filterName = "Macro Files(*.mac)",
                               .patterns = {"*.mac"}, .defaultExtension = "mac", .initialPath = dir_.Path()};
  // The name "macro" was typed without an extension, and the "mac" default is added to the
  // returned path.
  EXPECT_EQ(ShowFileDialog(save), dir_.Path() / "macro.mac");
  WhenOpen([](QFileDialog& dialog) { dialog.reject(); });
  // A rejected dialog gives an empty result.
  EXPECT_FALSE(ShowFileDialog(save));
}

}  // namespace
}  // namespace dui
