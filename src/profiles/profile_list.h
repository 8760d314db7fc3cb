// A device's profile list, "ProfileList.ini" in its folder (a JSON
// document): the profiles in menu order, each a name and an identity whose
// file is <folder>/<identity>.Json, and the selected one. This is the file
// side; the profile strip of the page works on it.
#pragma once

#include <json/value.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn::profiles {

inline constexpr const char* kProfileListFile = "ProfileList.ini";
inline constexpr const char* kFirstProfileName = "Profile1";
// The most profiles a device keeps.
inline constexpr size_t kMaxProfiles = 50;

// The selected profile's file. A list that is missing, damaged (moved aside
// first) or empty is made again from the profile files in the folder, or,
// when there are none, started with one profile, "Profile1", made from the
// default file. nullopt when no usable profile can be had (the
// folder cannot be written, the selected identity is not a plain name).
std::optional<std::filesystem::path> SelectedProfileFile(const std::filesystem::path& deviceFolder,
                                                         const std::filesystem::path& defaultFile);

// Profile names are the same in any letter case; a blank one is nothing
// but spaces.
bool SameProfileName(std::string_view a, std::string_view b);
bool IsBlankProfileName(std::string_view name);

struct ProfileEntry {
  std::string name;
  std::string identity;  // the file is <folder>/<identity>.Json
  bool operator==(const ProfileEntry&) const = default;
};

enum class ProfileResult {
  kDone,
  kListFull,     // 50 profiles already
  kNameTaken,    // another profile has the name (in any letter case)
  kNameBlank,    // nothing but spaces
  kLastProfile,  // the only profile is not deleted
  kNoProfile,    // no entry at the index
  kNotAProfile,  // an import that is no profile file
  kOtherDevice,  // an import that is another kind of device's profile
  kUnreadable,   // a profile file that cannot be read
  kNotWritten,   // a file could not be written; the list is as it was
};

// The operations on a device's profiles, each on the list file as it is on
// disk (read again, changed, written at once) and the profile files. The
// list and the files never disagree: a profile file is written before the
// list names it, and deleted only after the list no longer does.
class ProfileListFile {
 public:
  ProfileListFile(std::filesystem::path deviceFolder, std::filesystem::path defaultFile);

  // The list, made first when there is none (SelectedProfileFile).
  std::vector<ProfileEntry> Entries() const;
  int Selected() const;
  std::filesystem::path FileOf(const ProfileEntry& entry) const;

  // The selection, held to the list.
  ProfileResult Select(int index);
  // "ProfileN" from the default file, the first free N.
  ProfileResult Add();
  // "<name> copy" (again while taken) from the profile's file.
  ProfileResult Copy(int index);
  // A profile file from elsewhere, named after its file ("Game", "Game(1)").
  // A profile whose device document holds what only another kind's default
  // file holds (the other default files beside this one) is that kind's.
  ProfileResult Import(const std::filesystem::path& file);
  // The profile's file as it is, under the list's name; the target is left
  // alone when the file cannot be read.
  ProfileResult Export(int index, const std::filesystem::path& file) const;
  ProfileResult Delete(int index);
  // The profile made again from the default file, keeping its name and
  // identity, and the user's own equalisers (a headset's) where it has them.
  ProfileResult Reset(int index);
  // The list is written first: it names the profiles. The profile file's
  // own copy of the name follows, and may lag when that write fails or is
  // cut short.
  ProfileResult Rename(int index, const std::string& name);
  // A profile file loaded with nameInFile gets the list's name when they
  // differ (a rename cut short); true when they differed.
  bool MendFileName(int index, const std::string& nameInFile) const;

 private:
  std::optional<Json::Value> ReadList() const;
  bool NameTaken(const std::vector<ProfileEntry>& entries, const std::string& name, int except) const;
  std::string NewIdentity(const std::vector<ProfileEntry>& entries) const;
  // The profile file's copy of its name, written when it differs.
  void WriteFileName(const std::string& identity, const std::string& name) const;
  // Writes the profile file, then appends the entry to the list.
  ProfileResult Append(Json::Value document, const std::string& name);

  std::filesystem::path folder_;
  std::filesystem::path defaultFile_;
};

}  // namespace halvorn::profiles
