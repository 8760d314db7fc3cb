/*
 * Tests where profile data lives. DataFolder and ProductFolder create the product-title folder,
 * and one subfolder per device kind, under a given data home. They refuse relative or empty homes,
 * paths blocked by files and kind names that could leave the folder. DefaultsFolder and
 * RegistryKeyFolder only compute paths, and ShippedFolder picks the folder of shipped files
 * relative to the program's folder.
 */
#include "profiles/app_folders.h"

#include <gtest/gtest.h>

#include <vector>

#include "profiles/file_helpers.h"
#include "profiles/product.h"
#include "support/temp_dir.h"

namespace halvorn::profiles {
namespace {

TEST(AppFolders, DataAndProductFoldersAreCreatedUnderTheDataHome) {
  test::TempDir dir;
  // Several missing parent levels must be created in one call.
  const auto dataHome = dir.Path() / "home" / ".local" / "share";  // none of it exists yet
  const std::optional<std::filesystem::path> data = DataFolder(dataHome);
  ASSERT_TRUE(data);
  EXPECT_EQ(*data, dataHome / "Halvorn X905-RGB   MECHANICAL  GAMING  KEYBOARD");
  EXPECT_TRUE(std::filesystem::is_directory(*data));
  // A second call finds the folder already there and returns the same path.
  EXPECT_EQ(DataFolder(dataHome), data);  // again: already there

  for (const char* kind : {kMouseFolder, kKeyboardFolder, kMousePadFolder, kHeadsetFolder}) {
    const std::optional<std::filesystem::path> product = ProductFolder(dataHome, kind);
    ASSERT_TRUE(product) << kind;
    EXPECT_EQ(*product, *data / kind);
    EXPECT_TRUE(std::filesystem::is_directory(*product)) << kind;
  }
}

TEST(AppFolders, RefusesFoldersThatCannotBeMadeAndUnsafeKindNames) {
  test::TempDir dir;
  // A file stands where the data folder belongs, or where its parent does.
  test::Spit(dir.Path() / kProductTitle, "a file");
  EXPECT_FALSE(DataFolder(dir.Path()));
  EXPECT_FALSE(ProductFolder(dir.Path(), kMouseFolder));
  test::Spit(dir.Path() / "share", "a file");
  EXPECT_FALSE(DataFolder(dir.Path() / "share"));
  // An empty or relative data home is refused.
  EXPECT_FALSE(DataFolder(""));
  EXPECT_FALSE(DataFolder("relative/share"));

  const auto home = dir.Path() / "home";
  // These cover empty and dot names, names that climb or end with "..", an absolute path and a
  // nested path.
  for (const char* kind : {"", ".", "..", "../mouse", "mouse/..", "/tmp", "a/b"}) {
    EXPECT_FALSE(ProductFolder(home, kind)) << kind;
  }
  // The explicit length 7 keeps an embedded NUL, which must also be refused.
  EXPECT_FALSE(ProductFolder(home, std::string_view("mouse\0x", 7)));
  // The checks run before anything is created, so the refused names leave no home folder behind.
  EXPECT_FALSE(std::filesystem::exists(home));  // nothing was created for a refused name
}

TEST(AppFolders, DefaultsAndRegistryKeyAreNamedNotCreated) {
  test::TempDir dir;
  EXPECT_EQ(DefaultsFolder(dir.Path()), dir.Path() / "DefaultData");
  EXPECT_EQ(RegistryKeyFolder(dir.Path()), dir.Path() / kProductTitle);
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "DefaultData"));
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / kProductTitle));
}

TEST(AppFolders, ShippedFilesBesideTheProgramFirstThenUnderShare) {
  struct Case {
    const char* what;
    std::vector<const char*> folders;  // made under the scratch folder
    const char* expected;              // relative to it
  };
  // Shown cases: a skin or DefaultData folder beside the program selects "app", while a Font
  // folder alone does not. Otherwise share/halvorn, next to the program folder's parent, is used
  // when it exists, and "app" is the result when nothing exists.
  const Case cases[] = {
      {"a build tree: the skin beside the program", {"app/skin", "share/halvorn"}, "app"},
      {"halvornctl's build folder: the defaults beside it", {"app/DefaultData"}, "app"},
      {"installed", {"app", "share/halvorn/skin", "share/halvorn/DefaultData"}, "share/halvorn"},
      {"installed, fonts only beside the program", {"app/Font", "share/halvorn/skin"}, "share/halvorn"},
      {"nothing anywhere", {"app"}, "app"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    for (const char* folder : c.folders) std::filesystem::create_directories(dir.Path() / folder);
    // ShippedFolder and DefaultsFolder must agree, with DefaultData always under the chosen
    // folder.
    EXPECT_EQ(ShippedFolder(dir.Path() / "app"), dir.Path() / c.expected);
    EXPECT_EQ(DefaultsFolder(dir.Path() / "app"), dir.Path() / c.expected / "DefaultData");
  }
  // A file where the skin folder would be is not the skin.
  test::TempDir dir;
  std::filesystem::create_directories(dir.Path() / "app");
  std::filesystem::create_directories(dir.Path() / "share/halvorn");
  // Only a directory named skin counts. With this file in its place and an empty share/halvorn
  // present, share/halvorn is chosen.
  test::Spit(dir.Path() / "app/skin", "a file");
  EXPECT_EQ(ShippedFolder(dir.Path() / "app"), dir.Path() / "share/halvorn");
}

}  // namespace
}  // namespace halvorn::profiles
