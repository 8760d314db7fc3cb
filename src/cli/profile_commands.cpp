#include "cli/profile_commands.h"

#include <json/json.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/attached_keyboard.h"
#include "cli/json_output.h"
#include "devices/keyboard/quenlo_keyboard_device.h"
#include "profiles/profile_list.h"
#include "transport/command_channel.h"

namespace halvorn::cli {
namespace {

using devices::CQuenloKeyboardDevice;
using profiles::ProfileEntry;
using profiles::ProfileListFile;
using profiles::ProfileResult;

// What a refused operation tells the user, and its exit status: 2 when the
// command line asked for something the list does not allow, 1 when a file
// failed.
struct ResultText {
  ProfileResult result;
  int status;
  const char* text;
};
constexpr ResultText kResultTexts[] = {
    {ProfileResult::kListFull, 2, "the keyboard has 50 profiles, the most it keeps"},
    {ProfileResult::kNameTaken, 2, "another profile has that name (in any letter case)"},
    {ProfileResult::kNameBlank, 2, "a profile's name cannot be blank"},
    {ProfileResult::kLastProfile, 2, "the only profile is not deleted"},
    {ProfileResult::kNoProfile, 2, "no such profile"},
    {ProfileResult::kNotAProfile, 2, "not a profile file"},
    {ProfileResult::kOtherDevice, 2, "a profile of another kind of device"},
    {ProfileResult::kUnreadable, 1, "the profile file cannot be read"},
    {ProfileResult::kNotWritten, 1, "a file could not be written; the profiles are as they were"},
};
static_assert(profiles::kMaxProfiles == 50, "the list-full message names the limit");

// The result on err, with the file or folder it concerns; the exit status.
int Report(std::string_view label, ProfileResult result, const std::filesystem::path& where, std::ostream& err) {
  if (result == ProfileResult::kDone) return 0;
  for (const ResultText& text : kResultTexts) {
    if (text.result != result) continue;
    err << label << text.text << " (" << where.string() << ")\n";
    return text.status;
  }
  err << label << "failed (" << where.string() << ")\n";
  return 1;
}

// The keyboard's profile list in its data folder, as it is now.
struct Profiles {
  std::filesystem::path folder;
  ProfileListFile list;
  std::vector<ProfileEntry> entries;

  std::optional<int> Find(std::string_view name) const {
    for (size_t i = 0; i < entries.size(); ++i) {
      if (profiles::SameProfileName(entries[i].name, name)) return static_cast<int>(i);
    }
    return std::nullopt;
  }
};

// The device object gives the folder and the default file without opening
// the keyboard. nullopt, with a message on err, when there is no list to be
// had: the default data or a writable data folder is missing.
std::optional<Profiles> ReadProfiles(const CQuenloKeyboardDevice& keyboard, std::string_view label, std::ostream& err) {
  const std::optional<std::filesystem::path> folder = KeyboardDataFolder(keyboard, label, err);
  if (!folder) return std::nullopt;
  ProfileListFile list(*folder, keyboard.DefaultProfilePath());
  std::vector<ProfileEntry> entries = list.Entries();
  if (entries.empty()) {
    err << label << "no profile list could be made in " << folder->string() << "\n";
    return std::nullopt;
  }
  return Profiles{*folder, std::move(list), std::move(entries)};
}

std::optional<Profiles> ReadProfiles(std::string_view label, std::ostream& err) {
  const std::unique_ptr<CQuenloKeyboardDevice> keyboard = LoadKeyboard(err);
  if (!keyboard) return std::nullopt;
  return ReadProfiles(*keyboard, label, err);
}

int NoProfileNamed(std::string_view label, std::string_view name, std::ostream& err) {
  err << label << "the keyboard has no profile named \"" << name << "\" (halvornctl profiles lists them)\n";
  return 2;
}

// A name the new entry may take: neither blank nor another's.
int RefuseNewName(const Profiles& profiles, std::string_view label, const std::string& name, std::ostream& err) {
  if (profiles::IsBlankProfileName(name)) return Report(label, ProfileResult::kNameBlank, profiles.folder, err);
  if (profiles.Find(name)) return Report(label, ProfileResult::kNameTaken, profiles.folder, err);
  return 0;
}

// Adds an entry with `add` and gives it the name; an entry that cannot take
// the name is taken out again, leaving the list as it was.
int AddNamed(Profiles& profiles, std::string_view label, const std::string& name,
             const std::function<ProfileResult(ProfileListFile&)>& add, std::ostream& err) {
  if (const int refused = RefuseNewName(profiles, label, name, err); refused != 0) return refused;
  if (const ProfileResult added = add(profiles.list); added != ProfileResult::kDone) {
    return Report(label, added, profiles.folder, err);
  }
  const int index = static_cast<int>(profiles.list.Entries().size()) - 1;
  const ProfileResult renamed = profiles.list.Rename(index, name);
  if (renamed != ProfileResult::kDone) profiles.list.Delete(index);
  return Report(label, renamed, profiles.folder, err);
}

// Runs `operation` on the profile the first argument names.
int OnNamedProfile(const Invocation& invocation, std::ostream& err,
                   const std::function<int(Profiles&, int index, std::string_view label)>& operation) {
  const std::string label = invocation.Label();
  std::optional<Profiles> profiles = ReadProfiles(label, err);
  if (!profiles) return 1;
  const std::optional<int> index = profiles->Find(invocation.arguments[0]);
  if (!index) return NoProfileNamed(label, invocation.arguments[0], err);
  return operation(*profiles, *index, label);
}

}  // namespace

int RunProfiles(const Invocation& invocation, std::ostream& out, std::ostream& err) {
  const std::optional<Profiles> profiles = ReadProfiles(invocation.Label(), err);
  if (!profiles) return 1;
  const int selected = profiles->list.Selected();
  Json::Value rows(Json::arrayValue);
  for (size_t i = 0; i < profiles->entries.size(); ++i) {
    Json::Value row(Json::objectValue);
    row["index"] = static_cast<int>(i);
    row["name"] = profiles->entries[i].name;
    row["current"] = static_cast<int>(i) == selected;
    rows.append(row);
  }
  if (invocation.json) {
    PrintJson(rows, out);
    return 0;
  }
  // The name last: it may hold spaces.
  char start[16];
  for (const Json::Value& row : rows) {
    snprintf(start, sizeof start, "%2d %c ", row["index"].asInt(), row["current"].asBool() ? '*' : ' ');
    out << start << row["name"].asString() << "\n";
  }
  return 0;
}

int RunProfileNew(const Invocation& invocation, std::ostream&, std::ostream& err) {
  const std::string label = invocation.Label();
  std::optional<Profiles> profiles = ReadProfiles(label, err);
  if (!profiles) return 1;
  return AddNamed(*profiles, label, invocation.arguments[0], &ProfileListFile::Add, err);
}

int RunProfileCopy(const Invocation& invocation, std::ostream&, std::ostream& err) {
  return OnNamedProfile(invocation, err, [&](Profiles& profiles, int index, std::string_view label) {
    return AddNamed(
        profiles, label, invocation.arguments[1], [index](ProfileListFile& list) { return list.Copy(index); }, err);
  });
}

int RunProfileRename(const Invocation& invocation, std::ostream&, std::ostream& err) {
  return OnNamedProfile(invocation, err, [&](Profiles& profiles, int index, std::string_view label) {
    return Report(label, profiles.list.Rename(index, invocation.arguments[1]), profiles.folder, err);
  });
}

int RunProfileDelete(const Invocation& invocation, std::ostream&, std::ostream& err) {
  return OnNamedProfile(invocation, err, [&](Profiles& profiles, int index, std::string_view label) {
    return Report(label, profiles.list.Delete(index), profiles.folder, err);
  });
}

int RunProfileReset(const Invocation& invocation, std::ostream&, std::ostream& err) {
  return OnNamedProfile(invocation, err, [&](Profiles& profiles, int index, std::string_view label) {
    return Report(label, profiles.list.Reset(index), profiles.folder, err);
  });
}

int RunProfileExport(const Invocation& invocation, std::ostream&, std::ostream& err) {
  const std::filesystem::path file = invocation.arguments[1];
  return OnNamedProfile(invocation, err, [&](Profiles& profiles, int index, std::string_view label) {
    return Report(label, profiles.list.Export(index, file), file, err);
  });
}

// The name the list gave the profile goes to out: it comes from the file's
// name, made unique.
int RunProfileImport(const Invocation& invocation, std::ostream& out, std::ostream& err) {
  const std::string label = invocation.Label();
  const std::filesystem::path file = invocation.arguments[0];
  // A file that cannot be opened is no fault of its content.
  if (std::error_code error; !std::filesystem::is_regular_file(file, error) || !std::ifstream(file)) {
    err << label << "cannot read " << file.string() << "\n";
    return 1;
  }
  std::optional<Profiles> profiles = ReadProfiles(label, err);
  if (!profiles) return 1;
  if (const ProfileResult result = profiles->list.Import(file); result != ProfileResult::kDone) {
    return Report(label, result, file, err);
  }
  out << profiles->list.Entries().back().name << "\n";
  return 0;
}

// The name is found before the keyboard is opened: a wrong one leaves it
// alone.
int RunProfileUse(const Invocation& invocation, std::ostream&, std::ostream& err) {
  const std::string label = invocation.Label();
  const std::unique_ptr<CQuenloKeyboardDevice> keyboard = LoadKeyboard(err);
  if (!keyboard) return 1;
  const std::optional<Profiles> profiles = ReadProfiles(*keyboard, label, err);
  if (!profiles) return 1;
  const std::optional<int> index = profiles->Find(invocation.arguments[0]);
  if (!index) return NoProfileNamed(label, invocation.arguments[0], err);
  if (const int status = AttachKeyboard(*keyboard, label, err); status != 0) return status;
  const devices::ProfileSwitchOutcome outcome = keyboard->UseProfile(*index);
  int status = ReportKeySave(label, outcome.keys, kKeyboardKind, keyboard->Profile().GetProfilePath(), err);
  if (outcome.settings != kResultSuccess) status = ReportFailure(label, outcome.settings, err);
  return status;
}

}  // namespace halvorn::cli
