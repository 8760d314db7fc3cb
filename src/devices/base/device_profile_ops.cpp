// What every device with a profile does with it, the same for each kind:
// its paths, loading the selected profile, switching to another one, its
// name and saving, the music lighting it keeps, the macro list of its
// folder and the macros its keys use, and the built-in effects' names.
#include "devices/base/quenlo_usb_device.h"
#include "devices/base/macro_download.h"
#include "profiles/light_names.h"
#include "profiles/macro_store.h"
#include "profiles/profile_data.h"
#include "profiles/profile_list.h"

namespace halvorn::devices {

void CQuenloUSBDevice::UpdateProfilePaths() {
  profiles::CBasicProfiledata* profile = BasicProfile();
  if (!profile) return;
  profile->SetDeviceIndex(0);
  profile->SetDefaultProfilePath(DefaultProfilePath());
  const auto folder = DataFolderPath();
  if (!folder) return;
  profile->SetLightConfigPath(*folder / profiles::kLightConfigFile);
  if (const auto file = profiles::SelectedProfileFile(*folder, DefaultProfilePath())) profile->SetProfilePath(*file);
}

bool CQuenloUSBDevice::LoadProfileDocument() {
  UpdateProfilePaths();
  profiles::CBasicProfiledata* profile = BasicProfile();
  if (!profile || profile->GetProfilePath().empty()) return false;
  profile->Load(profile->GetProfilePath());
  // The list names the profile; a rename cut short left the file's copy of
  // the name behind.
  if (const auto folder = DataFolderPath()) {
    const profiles::ProfileListFile list(*folder, DefaultProfilePath());
    if (list.MendFileName(list.Selected(), ProfileName())) profile->Load(profile->GetProfilePath());
  }
  return true;
}

bool CQuenloUSBDevice::LoadProfile() {
  if (!LoadProfileDocument()) return false;
  FetchProfile();
  return true;
}

void CQuenloUSBDevice::ResetToDefaults() {
  profiles::CBasicProfiledata* profile = BasicProfile();
  if (!profile) return;
  UpdateProfilePaths();
  if (!profile->LoadDefaultDocument()) return;
  FetchProfile();
  if (!profile->GetProfilePath().empty()) profile->Save();
  LoadLightSettings();
  RefreshPage();
}

ProfileSwitchOutcome CQuenloUSBDevice::UseProfile(int index) {
  ProfileSwitchOutcome outcome;
  const auto folder = DataFolderPath();
  if (!BasicProfile() || !folder) return outcome;
  profiles::ProfileListFile list(*folder, DefaultProfilePath());
  if (list.Select(index) != profiles::ProfileResult::kDone) return outcome;
  LoadProfile();
  LoadLightSettings();
  // What the profile holds goes to the device: its settings block (to the
  // on-board profile in use), the macros and the key tables.
  outcome.settings = SettingsDownload(0);
  outcome.keys = StoreKeyAssignments(KeyLayer::kStandard, {});
  RefreshPage();
  return outcome;
}

std::string CQuenloUSBDevice::ProfileName() const {
  const profiles::CBasicProfiledata* profile = BasicProfile();
  return profile ? profile->StoredProfileName() : std::string();
}

bool CQuenloUSBDevice::SaveProfile() {
  profiles::CBasicProfiledata* profile = BasicProfile();
  return profile && profile->Save();
}

std::optional<profiles::AudioLightInfoRecord> CQuenloUSBDevice::MusicLightRecord() {
  profiles::CBasicProfiledata* profile = BasicProfile();
  if (!profile) return std::nullopt;
  return profile->GetAudioLightInfo();
}

bool CQuenloUSBDevice::SetMusicLightRecord(const profiles::AudioLightInfoRecord& record) {
  profiles::CBasicProfiledata* profile = BasicProfile();
  if (!profile) return false;
  profile->SetAudioLightInfo(record);
  const bool saved = profile->Save();
  LoadLightSettings();
  return saved;
}

std::vector<std::string> CQuenloUSBDevice::MacroList() const {
  std::vector<std::string> names;
  if (const auto folder = DataFolderPath()) {
    for (const profiles::MacroEntry& entry : profiles::LoadMacroList(*folder)) names.push_back(entry.name);
  }
  return names;
}

profiles::DeleteMacroResult CQuenloUSBDevice::DeleteMacro(size_t index, const profiles::MacroPrompts& prompts) {
  const auto folder = DataFolderPath();
  profiles::CBasicProfiledata* profile = BasicProfile();
  if (!folder || !profile) return {};
  profiles::MacroStore store(*folder, prompts);
  const profiles::DeleteMacroResult result =
      store.DeleteMacro(index, profile->GetProfilePath().stem().string(), *profile);
  if (result.currentProfileChanged) {
    // Keys that played it play their default now; the device learns so.
    LoadProfile();
    StoreKeyAssignments(KeyLayer::kStandard, {});
    RefreshPage();
  }
  return result;
}

int CQuenloUSBDevice::MacroDownload() {
  if (!HasKeyLayer(KeyLayer::kStandard)) return 0;
  const auto folder = DataFolderPath();
  if (!folder) return kDownloadFailed;
  DeviceInformation information = Information();
  const int result = DownloadMacros(Channel(), *folder, UsedMacros(), information);
  SetInformation(information);
  return result;
}

void CQuenloUSBDevice::LoadNameLists() {
  if (LightTable() < 0) return;
  profiles::LoadDefaultLightNames(DefaultProfilePath().parent_path() / profiles::kDefaultLightFile, LightTable(),
                                  lightNames_);
  if (const auto folder = DataFolderPath()) {
    profiles::LoadUserLightNames(*folder / profiles::kLightConfigFile, LightTable(), lightNames_);
  }
}

bool CQuenloUSBDevice::HasEffect(int effect) const {
  const auto& names = lightNames_.effectNames;
  const auto& visible = lightNames_.effectVisible;
  if (effect < 0 || static_cast<size_t>(effect) >= names.size()) return false;
  const auto n = static_cast<size_t>(effect);
  return !names[n].empty() && (n >= visible.size() || visible[n] != 0);
}

}  // namespace halvorn::devices
