#include "profiles/app_folders.h"

#include <gtest/gtest.h>

#include "profiles/file_helpers.h"
#include "profiles/product.h"
#include "support/temp_dir.h"

namespace halvorn::profiles {
namespace {

TEST(AppFolders, DataAndProductFoldersAreCreatedUnderTheDataHome) {
  test::TempDir dir;
  const auto dataHome = dir.Path() / "home" / ".local" / "share";  // none of it exists yet
  const std::optional<std::filesystem::path> data = DataFolder(dataHome);
  ASSERT_TRUE(data);
  EXPECT_EQ(*data, dataHome / "Halvorn X905-RGB   MECHANICAL  GAMING  KEYBOARD");
  EXPECT_TRUE(std::filesystem::is_directory(*data));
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
  EXPECT_FALSE(DataFolder(""));
  EXPECT_FALSE(DataFolder("relative/share"));

  const auto home = dir.Path() / "home";
  for (const char* kind : {"", ".", "..", "../mouse", "mouse/..", "/tmp", "a/b"}) {
    EXPECT_FALSE(ProductFolder(home, kind)) << kind;
  }
  EXPECT_FALSE(ProductFolder(home, std::string_view("mouse\0x", 7)));
  EXPECT_FALSE(std::filesystem::exists(home));  // nothing was created for a refused name
}

TEST(AppFolders, DefaultsAndRegistryKeyAreNamedNotCreated) {
  test::TempDir dir;
  EXPECT_EQ(DefaultsFolder(dir.Path()), dir.Path() / "DefaultData");
  EXPECT_EQ(RegistryKeyFolder(dir.Path()), dir.Path() / kProductTitle);
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "DefaultData"));
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / kProductTitle));
}

}  // namespace
}  // namespace halvorn::profiles
