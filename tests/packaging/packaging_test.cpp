// The program as it is installed: `cmake --install` into a scratch prefix
// (then moved elsewhere) and the .deb unpacked into a scratch root both
// start and render the same window as the build tree's program, with the
// files the desktop and udev read where they look for them. The desktop
// entry and the metainfo pass the desktop's own validators.
#include <unistd.h>

#include <gtest/gtest.h>

#include <QImage>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/temp_dir.h"
#include "transport/udev_rules.h"

namespace halvorn {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Generous: packing the sanitizer build's programs takes a while on a busy machine.
constexpr auto kLimit = 100s;
const std::string kAppId = HALVORN_APP_ID;
const std::vector<std::string> kShippedFonts = {"Simplified_Chinese.ttf", "Korvath-Regular.otf",
                                                "NotoSansThai-Regular.ttf"};
const int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

std::string Slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The program of that name on PATH; empty when there is none.
fs::path FindProgram(const std::string& name) {
  const char* path = getenv("PATH");
  std::istringstream folders(path ? path : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    const fs::path candidate = fs::path(folder) / name;
    if (!folder.empty() && access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

struct Finished {
  std::optional<int> code;  // nullopt: did not end in time, or by a signal
  std::string output;       // stdout and stderr
};

Finished RunProgram(const fs::path& program, const std::vector<std::string>& args, const fs::path& scratch,
                    const std::map<std::string, std::string>& env = {}) {
  const fs::path output = scratch / "output.txt";
  fs::remove(output);
  test::ChildProcess child(program, args, env, output);
  const std::optional<int> code = child.Wait(kLimit);
  return {code, Slurp(output)};
}

class Packaging : public ::testing::Test {
 protected:
  // A user with nothing of their own yet, and no display.
  std::map<std::string, std::string> UserEnvironment(const std::string& log) const {
    for (const char* folder : {"data", "config", "tmp"}) fs::create_directories(scratch_.Path() / "user" / folder);
    return {{"HOME", (scratch_.Path() / "user").string()},
            {"XDG_DATA_HOME", (scratch_.Path() / "user" / "data").string()},
            {"XDG_CONFIG_HOME", (scratch_.Path() / "user" / "config").string()},
            {"TMPDIR", (scratch_.Path() / "user" / "tmp").string()},
            {"QT_QPA_PLATFORM", "offscreen"},
            {"HALVORN_SIMULATE", ""},
            {"HALVORN_DEBUG", (scratch_.Path() / log).string()}};
  }

  // The main window as the program at that path renders it; the debug
  // output says which fonts it did not find.
  QImage Screenshot(const fs::path& program, const std::string& name) {
    const fs::path png = scratch_.Path() / (name + ".png");
    const Finished run =
        RunProgram(program, {"--screenshot=" + png.string()}, scratch_.Path(), UserEnvironment(name + ".log"));
    EXPECT_EQ(run.code, 0) << program << "\n" << run.output;
    return QImage(QString::fromStdString(png.string()));
  }

  // The installed program renders what the build tree's does: same skin,
  // fonts and defaults found.
  void ExpectRendersAsBuilt(const fs::path& program) {
    const QImage built = Screenshot(HALVORN_PATH, "built");
    ASSERT_FALSE(built.isNull());
    const QImage installed = Screenshot(program, "installed");
    const std::string log = Slurp(scratch_.Path() / "installed.log");
    for (const std::string& font : kShippedFonts) {
      EXPECT_EQ(log.find("font Font/" + font + " skipped"), std::string::npos) << font << " not found:\n" << log;
    }
    EXPECT_EQ(installed.size(), built.size());
    EXPECT_TRUE(installed == built) << "the installed program renders another window; see " << program;
  }

  // What an install under prefix must hold for the desktop, udev and the program itself.
  void ExpectLaidOut(const fs::path& prefix) {
    for (const char* program : {"bin/halvorn", "bin/halvornctl"}) {
      EXPECT_EQ(access((prefix / program).c_str(), X_OK), 0) << program;
    }
    const fs::path shipped = prefix / "share/halvorn";
    for (const char* file :
         {"skin/res.xml", "skin/main.xml", "skin/images/app_icon.png", "skin/images/app_icon@144.png",
          "DefaultData/Language.config", "DefaultData/keyboard.Json"}) {
      EXPECT_TRUE(fs::is_regular_file(shipped / file)) << file;
    }
    EXPECT_FALSE(fs::exists(shipped / "skin/README.md"));
    for (const std::string& font : kShippedFonts) {
      EXPECT_TRUE(fs::is_regular_file(shipped / "Font" / font)) << font << " missing or a broken link";
    }
    const fs::path share = prefix / "share";
    EXPECT_TRUE(fs::is_regular_file(share / "applications" / (kAppId + ".desktop")));
    EXPECT_TRUE(fs::is_regular_file(share / "metainfo" / (kAppId + ".metainfo.xml")));
    EXPECT_TRUE(fs::is_regular_file(share / "icons/hicolor/scalable/apps" / (kAppId + ".svg")));
    for (int size : kIconSizes) {
      const std::string folder = std::to_string(size) + "x" + std::to_string(size);
      const fs::path png = share / "icons/hicolor" / folder / "apps" / (kAppId + ".png");
      EXPECT_EQ(QImage(QString::fromStdString(png.string())).size(), QSize(size, size)) << png;
    }
    EXPECT_EQ(Slurp(prefix / "lib/udev/rules.d/70-halvorn.rules"), UdevRules());
  }

  test::TempDir scratch_;
};

TEST_F(Packaging, AnInstallUnderAnyPrefixFindsItsFilesEvenWhenMoved) {
  const fs::path prefix = scratch_.Path() / "prefix";
  const Finished install =
      RunProgram(CMAKE_PATH, {"--install", BUILD_DIR, "--prefix", prefix.string()}, scratch_.Path());
  ASSERT_EQ(install.code, 0) << install.output;
  // Under a prefix udev does not read, the install says where the rules must go.
  EXPECT_NE(install.output.find("udev does not read"), std::string::npos) << install.output;
  ExpectLaidOut(prefix);

  // No prefix is built in: the tree works wherever it is moved.
  const fs::path moved = scratch_.Path() / "elsewhere";
  fs::rename(prefix, moved);
  ExpectRendersAsBuilt(moved / "bin/halvorn");
  // halvornctl finds the defaults its keyboard commands read.
  const Finished get = RunProgram(moved / "bin/halvornctl", {"--simulate=keyboard", "get"}, scratch_.Path(),
                                  UserEnvironment("halvornctl.log"));
  EXPECT_EQ(get.code, 0) << get.output;
  EXPECT_NE(get.output.find("brightness: "), std::string::npos) << get.output;
}

TEST_F(Packaging, TheDebUnpackedIntoAScratchRootStartsAndRenders) {
  const fs::path out = scratch_.Path() / "package";
  const Finished pack = RunProgram(
      CPACK_PATH, {"-G", "DEB", "--config", BUILD_DIR "/CPackConfig.cmake", "-B", out.string()}, scratch_.Path());
  ASSERT_EQ(pack.code, 0) << pack.output;
  fs::path deb;
  for (const auto& entry : fs::directory_iterator(out)) {
    if (entry.path().extension() == ".deb") deb = entry.path();
  }
  ASSERT_FALSE(deb.empty()) << pack.output;

  const fs::path dpkgDeb = FindProgram("dpkg-deb");
  ASSERT_FALSE(dpkgDeb.empty());
  const Finished fields =
      RunProgram(dpkgDeb, {"--field", deb.string(), "Package", "Version", "Depends"}, scratch_.Path());
  ASSERT_EQ(fields.code, 0) << fields.output;
  EXPECT_NE(fields.output.find("Package: halvorn\n"), std::string::npos) << fields.output;
  EXPECT_NE(fields.output.find("Version: " PROJECT_VERSION "\n"), std::string::npos) << fields.output;
  // The font packages the font links point into, and the libraries dpkg-shlibdeps found.
  for (const char* package : {"fonts-noto-core", "fonts-wqy-microhei", "libqt6widgets6", "libjsoncpp", "libc6"}) {
    EXPECT_NE(fields.output.find(package), std::string::npos) << package << " not in\n" << fields.output;
  }
  // Devices plugged in before the install get their access from the postinst.
  const fs::path control = scratch_.Path() / "control";
  ASSERT_EQ(RunProgram(dpkgDeb, {"--control", deb.string(), control.string()}, scratch_.Path()).code, 0);
  EXPECT_EQ(access((control / "postinst").c_str(), X_OK), 0);
  EXPECT_NE(Slurp(control / "postinst").find("udevadm trigger"), std::string::npos);

  const fs::path root = scratch_.Path() / "root";
  const Finished extract = RunProgram(FindProgram("dpkg"), {"-x", deb.string(), root.string()}, scratch_.Path());
  ASSERT_EQ(extract.code, 0) << extract.output;
  ExpectLaidOut(root / "usr");
  ExpectRendersAsBuilt(root / "usr/bin/halvorn");
}

// The validators are the desktop's, from packages scripts/install-deps installs.
TEST(DesktopFiles, TheEntryAndTheMetainfoPassTheirValidators) {
  struct Check {
    const char* validator;
    std::vector<std::string> args;
  };
  const Check checks[] = {
      {"desktop-file-validate", {BUILD_DIR "/packaging/" HALVORN_APP_ID ".desktop"}},
      {"appstreamcli", {"validate", "--no-net", BUILD_DIR "/packaging/" HALVORN_APP_ID ".metainfo.xml"}},
  };
  test::TempDir scratch;
  std::string missing;
  for (const Check& check : checks) {
    const fs::path validator = FindProgram(check.validator);
    if (validator.empty()) {
      missing += std::string(" ") + check.validator;
      continue;
    }
    const Finished run = RunProgram(validator, check.args, scratch.Path());
    EXPECT_EQ(run.code, 0) << check.validator << ":\n" << run.output;
    // desktop-file-validate passes files with hints; they are worth fixing too.
    EXPECT_EQ(run.output.find("hint:"), std::string::npos) << run.output;
  }
  if (!missing.empty()) GTEST_SKIP() << "not on this machine (scripts/install-deps installs them):" << missing;
}

}  // namespace
}  // namespace halvorn
