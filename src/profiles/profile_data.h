// A device's profile record: a typed view over the device document of the
// current profile file ("Device"[0]). Each Get reads a key group into a
// record (with fixed fallbacks), each Set stores a record and writes its
// key group back into the document; Save merges the document into the file.
#pragma once

#include <json/value.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "profiles/profile_records.h"

namespace halvorn::profiles {

class CBasicProfiledata {
 public:
  virtual ~CBasicProfiledata() = default;

  // An empty path is ignored.
  void SetProfilePath(const std::filesystem::path& path);
  const std::filesystem::path& GetProfilePath() const { return profilePath_; }
  void SetDefaultProfilePath(const std::filesystem::path& path);
  void SetLightConfigPath(const std::filesystem::path& path) { lightConfigPath_ = path; }
  const std::filesystem::path& GetLightConfigPath() const { return lightConfigPath_; }
  // The element of "Device" the record addresses; every device passes 0. An
  // index outside 0 .. kMaxDeviceIndex - 1 is ignored.
  void SetDeviceIndex(int index);
  int GetDeviceIndex() const { return deviceIndex_; }

  // The device document of the profile file, repaired from the default file
  // (and written back) when the file lacks it or holds no object there. A
  // file that cannot be read or parsed is moved aside first; one that cannot
  // be moved aside is left alone and the default document is only used.
  Json::Value Load(const std::filesystem::path& path);
  // The same into the secondary document, for sweeps over every profile.
  Json::Value LoadSecondary(const std::filesystem::path& path);
  // The default file's device document becomes the profile document; the
  // default file is only read, never repaired, rewritten or moved aside.
  // False, and the document as it was, when the default file is missing,
  // damaged or lacks a device document.
  bool LoadDefaultDocument();
  // The user-made effects' names and identities ("torva_light.config"); their
  // effect files are looked for in the same folder.
  Json::Value LoadLightConfig(const std::filesystem::path& path);

  // In this order the record's virtual operations; true when the file was
  // written. A save replaces only "Device"[index] and keeps the rest of the
  // file; a damaged file is moved aside first, and kept (nothing written)
  // when it cannot be moved. A file whose text would be too large to be read
  // again is not written either.
  virtual bool Save();
  virtual bool SaveDocument(const Json::Value& document, const std::filesystem::path& path);
  virtual bool SaveSecondary(const std::filesystem::path& path);
  virtual bool WriteDocument(const Json::Value& document, const std::filesystem::path& path);

  LightInfoRecord GetLightInfo();
  void SetLightInfo(const LightInfoRecord& record);
  AudioLightInfoRecord GetAudioLightInfo();
  void SetAudioLightInfo(const AudioLightInfoRecord& record);
  std::vector<LightListEntry> GetLightList();
  // The steps of the user-made effect at "SelectItem" in the light
  // configuration's list ("<Guid>.light" beside the configuration file). The
  // stored steps stay when there is no configuration, the Guid is not a
  // plain file name or the effect file cannot be read.
  std::vector<LedEffectStep> LoadCustomEffect();
  // The names of the user-made effects of the light configuration, by the
  // position ("SelectItem") that plays each: the list LoadCustomEffect reads.
  std::vector<std::string> UserEffectNames() const;

  std::vector<KeyListEntry> GetKeyList();
  void SetKeyList(const std::vector<KeyListEntry>& list);
  std::vector<KeyListEntry> GetSecondaryKeyList();
  void SetSecondaryKeyList(const std::vector<KeyListEntry>& list);
  // The secondary document's function layer, so that a sweep covers every
  // key layer a profile holds; nothing when it holds none.
  std::optional<std::vector<KeyListEntry>> GetSecondaryFunctionKeyList() const;
  void SetSecondaryFunctionKeyList(const std::vector<KeyListEntry>& list);

  const Json::Value& ProfileDocument() const { return profileDocument_; }
  // The profile file's "profilename" as Load found it; empty without one.
  const std::string& StoredProfileName() const { return profileName_; }
  const Json::Value& SecondaryDocument() const { return secondaryDocument_; }

 protected:
  // name: set to the file's "profilename".
  Json::Value LoadInto(Json::Value& document, const std::filesystem::path& path, std::string* name = nullptr);
  // "Device"[index] of the default file; null when there is none.
  Json::Value DefaultDeviceDocument() const;
  // Merges the document into the file and writes it; the document is lent
  // to the file for the write, not copied, and is as it was afterwards.
  bool Store(Json::Value& document, const std::filesystem::path& path);

  // Which version of a file is on disk: a file replaced or changed in any way
  // gets another stamp.
  struct FileStamp {
    uint64_t device = 0, inode = 0, size = 0;
    int64_t modified = 0, changed = 0;  // nanoseconds
    bool operator==(const FileStamp&) const = default;
  };
  // The profile file as this record last read or wrote it, without the
  // device document. A save merges into it instead of parsing the whole file
  // again, as long as the file on disk is still that version.
  struct KnownFile {
    std::filesystem::path path;
    FileStamp stamp;
    Json::Value rest;
  };
  static std::optional<FileStamp> StampOf(const std::filesystem::path& path);
  // Remembers `rest` as the file now on disk; with `read`, only when the file
  // is still the version that was read.
  void RememberFile(const std::filesystem::path& path, Json::Value rest, std::optional<FileStamp> read = {});
  // The remembered file when it is still the one on disk, else null; either
  // way it is forgotten.
  Json::Value TakeKnownFile(const std::filesystem::path& path);
  KnownFile knownFile_;

  std::filesystem::path profilePath_;
  std::filesystem::path defaultProfilePath_;
  LightInfoRecord lightInfo_;
  LightInfoRecord fallbackLightInfo_;
  AudioLightInfoRecord audioLightInfo_;
  std::vector<LightListEntry> lightList_;
  Json::Value profileDocument_;
  std::string profileName_;
  Json::Value secondaryDocument_;
  std::filesystem::path lightConfigPath_;
  Json::Value lightConfigDocument_;
  std::filesystem::path lightConfigFolder_;  // of the configuration last loaded
  std::vector<LedEffectStep> effectSteps_;
  std::vector<KeyListEntry> keyList_;
  std::vector<KeyListEntry> secondaryKeyList_;
  int deviceIndex_ = 0;
};

}  // namespace halvorn::profiles
