// The program's start-up as whole processes show it: one copy per user,
// the second showing the first; fonts added and removed in reverse order;
// the folders it makes; its language; a data folder it cannot make.
#include <gtest/gtest.h>
#include <signal.h>

#include <QImage>
#include <fstream>
#include <map>
#include <sstream>

#include "app/program_messages.h"
#include "platform/user_folders.h"
#include "profiles/language_settings.h"
#include "profiles/product.h"
#include "profiles/registry_store.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace halvorn::app {
namespace {

using namespace std::chrono_literals;
// Generous: the sanitizer build starts slowly on a busy machine.
constexpr auto kStartLimit = 60s;

std::string Slurp(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A user of the program: private data, configuration and runtime folders.
class Startup : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* folder : {"data", "config", "run"}) std::filesystem::create_directory(home_.Path() / folder);
    std::filesystem::permissions(home_.Path() / "run", std::filesystem::perms::owner_all);
  }

  std::map<std::string, std::string> Environment(const std::string& log) const {
    return {{"XDG_DATA_HOME", (home_.Path() / "data").string()},
            {"XDG_CONFIG_HOME", (home_.Path() / "config").string()},
            {"XDG_RUNTIME_DIR", (home_.Path() / "run").string()},
            {"QT_QPA_PLATFORM", "offscreen"},
            {"HALVORN_DEBUG", (home_.Path() / log).string()},
            {"HALVORN_SIMULATE", ""}};
  }
  std::filesystem::path Socket() const {
    return home_.Path() / "run" / SafeFileName(profiles::kProductTitle) / "instance.sock";
  }
  std::string Log(const std::string& log) const { return Slurp(home_.Path() / log); }

  test::TempDir home_;
};

TEST_F(Startup, ASecondCopyShowsTheFirstAndEnds) {
  test::ChildProcess first(HALVORN_PATH, {}, Environment("first.log"));
  ASSERT_TRUE(test::WaitUntil([&] { return std::filesystem::exists(Socket()); }, kStartLimit));
  // The first copy made the user's folders.
  EXPECT_TRUE(std::filesystem::is_directory(home_.Path() / "data" / profiles::kProductTitle));
  EXPECT_TRUE(std::filesystem::is_directory(home_.Path() / "config" / profiles::kProductTitle));

  test::ChildProcess second(HALVORN_PATH, {}, Environment("second.log"));
  EXPECT_EQ(second.Wait(kStartLimit), 0);
  EXPECT_TRUE(test::WaitUntil([&] { return Log("first.log").find("软件标示 49152，0d1d") != std::string::npos; },
                              kStartLimit));
  // The second copy ended early and took out the one font it added: the
  // Latin face; the others wait for a text that needs them.
  const std::string log = Log("second.log");
  EXPECT_NE(log.find("font Font/Korvath-Regular.otf removed"), std::string::npos) << log;
  EXPECT_EQ(log.find("Thai"), std::string::npos) << log;
  EXPECT_EQ(log.find("Chinese"), std::string::npos) << log;
  EXPECT_EQ(log.find("message box"), std::string::npos);

  // Asked to end, the first copy ends in order, and says which id the
  // product-title message got.
  first.Signal(SIGTERM);
  EXPECT_EQ(first.Wait(kStartLimit), 0);
  EXPECT_NE(Log("first.log").find("软件标示：49152"), std::string::npos);
  // An English window needed only the Latin face.
  EXPECT_NE(Log("first.log").find("font Font/Korvath-Regular.otf removed"), std::string::npos);
  EXPECT_EQ(Log("first.log").find("Simplified_Chinese"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(Socket()));
  // The first copy stored the language it applied.
  profiles::RegistryStore store(home_.Path() / "config" / profiles::kProductTitle);
  EXPECT_EQ(store.ReadDword(profiles::kLanguageValueName), profiles::kDefaultLanguageId);
}

TEST_F(Startup, ADataFolderThatCannotBeMadeIsToldOnceAndTheProgramGoesOn) {
  // A file stands where the data folder's parent should be.
  std::filesystem::remove(home_.Path() / "data");
  std::ofstream(home_.Path() / "data") << "not a folder";
  test::ChildProcess program(HALVORN_PATH, {}, Environment("program.log"));
  ASSERT_TRUE(test::WaitUntil([&] { return Log("program.log").find("message box: message_text_40") != std::string::npos; },
                              kStartLimit));
  ASSERT_TRUE(test::WaitUntil([&] { return std::filesystem::exists(Socket()); }, kStartLimit));
  program.Signal(SIGTERM);
  EXPECT_EQ(program.Wait(kStartLimit), 0);
  const std::string log = Log("program.log");
  EXPECT_EQ(log.find("message box: message_text_40"), log.rfind("message box: message_text_40"));
}

TEST_F(Startup, WithoutTheFontFolderTheProgramStillShowsItsWindow) {
  // The program folder as shipped, less its fonts.
  const std::filesystem::path program = std::filesystem::path(HALVORN_PATH).parent_path();
  const std::filesystem::path copy = home_.Path() / "program";
  std::filesystem::create_directory(copy);
  std::filesystem::copy_file(HALVORN_PATH, copy / "halvorn");
  for (const char* folder : {"skin", "DefaultData"}) {
    std::filesystem::copy(program / folder, copy / folder, std::filesystem::copy_options::recursive);
  }
  const std::filesystem::path png = home_.Path() / "main.png";
  test::ChildProcess run(copy / "halvorn", {"--screenshot=" + png.string()}, Environment("program.log"));
  EXPECT_EQ(run.Wait(kStartLimit), 0);
  // Sized for the (offscreen) monitor once started.
  EXPECT_EQ(QImage(QString::fromStdString(png.string())).size(), QSize(1000, 640));
  EXPECT_NE(Log("program.log").find("font Font/Korvath-Regular.otf skipped"), std::string::npos);
}

TEST_F(Startup, AScreenshotRunThatFindsNoSkinFails) {
  // The program alone, with nothing it ships beside it or under ../share.
  const std::filesystem::path copy = home_.Path() / "bin";
  std::filesystem::create_directory(copy);
  std::filesystem::copy_file(HALVORN_PATH, copy / "halvorn");
  const std::filesystem::path png = home_.Path() / "main.png";
  const std::filesystem::path output = home_.Path() / "output.txt";
  test::ChildProcess run(copy / "halvorn", {"--screenshot=" + png.string()}, Environment("program.log"), output);
  const auto code = run.Wait(kStartLimit);
  ASSERT_TRUE(code);
  EXPECT_NE(*code, 0);
  EXPECT_NE(Slurp(output).find("halvorn: no skin index in " + (copy / "skin").string()), std::string::npos)
      << Slurp(output);
  EXPECT_FALSE(std::filesystem::exists(png));
}

TEST_F(Startup, TheStoredLanguageIsTheOneShown) {
  // English, then Simplified Chinese as the stored choice: the notice reads differently.
  const auto render = [&](const char* name) {
    const std::filesystem::path png = home_.Path() / name;
    test::ChildProcess run(HALVORN_PATH, {"--screenshot=" + png.string()}, Environment(std::string(name) + ".log"));
    EXPECT_EQ(run.Wait(kStartLimit), 0);
    return QImage(QString::fromStdString(png.string()));
  };
  const QImage english = render("english.png");
  profiles::RegistryStore store(home_.Path() / "config" / profiles::kProductTitle);
  ASSERT_TRUE(store.CreateKey());
  ASSERT_TRUE(store.WriteDword(profiles::kLanguageValueName, 2052));
  const QImage chinese = render("chinese.png");
  ASSERT_EQ(english.size(), chinese.size());
  // The notice's lines under its picture, and the title bar that stays the same.
  EXPECT_NE(english.copy(0, 370, 1000, 70), chinese.copy(0, 370, 1000, 70));
  EXPECT_EQ(english.copy(0, 0, 800, 40), chinese.copy(0, 0, 800, 40));
  // The Chinese face came with the Chinese texts, after the Latin face, and
  // went before it; the English window never read it.
  EXPECT_EQ(Log("english.png.log").find("Simplified_Chinese"), std::string::npos);
  const std::string log = Log("chinese.png.log");
  const size_t chineseRemoved = log.find("font Font/Simplified_Chinese.ttf removed");
  ASSERT_NE(chineseRemoved, std::string::npos) << log;
  EXPECT_LT(chineseRemoved, log.find("font Font/Korvath-Regular.otf removed"));
}

// Every file and folder under the user's data, configuration and runtime
// folders: its kind, its bytes and when it was last changed.
std::map<std::string, std::string> Snapshot(const std::filesystem::path& home) {
  std::map<std::string, std::string> entries;
  for (const char* folder : {"data", "config", "run"}) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home / folder)) {
      const auto changed = entry.symlink_status().type() == std::filesystem::file_type::symlink
                               ? 0
                               : entry.last_write_time().time_since_epoch().count();
      std::string& description = entries[std::filesystem::relative(entry.path(), home).string()];
      description = std::to_string(static_cast<int>(entry.symlink_status().type())) + " " + std::to_string(changed);
      if (entry.is_regular_file()) description += " " + Slurp(entry.path());
    }
  }
  return entries;
}

TEST_F(Startup, AScreenshotRunChangesNothingOfTheUsers) {
  // A user who ran the program before: a profile, and a stored language
  // that is not offered (any run that stores its choice would store
  // English over it) or a store that cannot be read (a run that reads it
  // the usual way moves it aside).
  const std::filesystem::path key = home_.Path() / "config" / profiles::kProductTitle;
  const std::filesystem::path keyboard = home_.Path() / "data" / profiles::kProductTitle / "keyboard";
  std::filesystem::create_directories(key);
  std::filesystem::create_directories(keyboard);
  std::ofstream(keyboard / "ProfileList.ini") << "[ProfileList]\n";
  std::filesystem::create_directory(home_.Path() / "tmp");
  auto environment = Environment("shot.log");
  environment["TMPDIR"] = (home_.Path() / "tmp").string();
  for (const char* store : {R"({"LANGUAGE": 9999})", "not a store"}) {
    SCOPED_TRACE(store);
    std::ofstream(key / profiles::kRegistryStoreFile) << store;
    const auto before = Snapshot(home_.Path());
    const std::filesystem::path png = home_.Path() / "main.png";
    test::ChildProcess run(HALVORN_PATH, {"--simulate=keyboard", "--screenshot=" + png.string()}, environment);
    EXPECT_EQ(run.Wait(kStartLimit), 0);
    EXPECT_TRUE(std::filesystem::exists(png));
    EXPECT_EQ(Snapshot(home_.Path()), before);
    // The scratch folder went with the run.
    EXPECT_TRUE(std::filesystem::is_empty(home_.Path() / "tmp"));
  }
}

TEST_F(Startup, WithoutAScratchFolderAScreenshotRunFailsAndChangesNothing) {
  // The folder for temporary files is a file: no scratch folder can be made there.
  std::ofstream(home_.Path() / "tmp") << "not a folder";
  auto environment = Environment("shot.log");
  environment["TMPDIR"] = (home_.Path() / "tmp").string();
  const auto before = Snapshot(home_.Path());
  const std::filesystem::path png = home_.Path() / "main.png";
  const std::filesystem::path output = home_.Path() / "output.txt";
  test::ChildProcess run(HALVORN_PATH, {"--simulate=keyboard", "--screenshot=" + png.string()}, environment,
                         output);
  const auto code = run.Wait(kStartLimit);
  ASSERT_TRUE(code);
  EXPECT_NE(*code, 0);
  EXPECT_NE(Slurp(output).find("halvorn: no scratch folder"), std::string::npos) << Slurp(output);
  EXPECT_FALSE(std::filesystem::exists(png));
  EXPECT_EQ(Snapshot(home_.Path()), before);
}

TEST(ProgramMessages, RegisteredInOrderWithTheExactNames) {
  EXPECT_STREQ(profiles::kProductTitle, "Halvorn X905-RGB   MECHANICAL  GAMING  KEYBOARD");
  EXPECT_STREQ(kGuidMessageNames[4], "{4695579F-999A-41d4-9FAF-EFFCE93EBE19}");
  ASSERT_TRUE(RegisterProductTitleMessage());
  RegisterGuidMessages();
  const ProgramMessages& ids = Messages();
  EXPECT_EQ(ids.productTitle, MessageQueue::RegisterMessage(profiles::kProductTitle));
  // Each a new registration, in the table's order.
  for (size_t i = 0; i < kGuidMessageNames.size(); ++i) {
    EXPECT_EQ(ids.guid[i], MessageQueue::RegisterMessage(kGuidMessageNames[i]));
    EXPECT_GT(ids.guid[i], i == 0 ? ids.productTitle : ids.guid[i - 1]);
  }
}

}  // namespace
}  // namespace halvorn::app
