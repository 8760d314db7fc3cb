// A device folder's macros: "macro.config" lists every macro (name and
// identity; its position is the index keys refer to), and each macro's events
// live in "<identity>.mac" beside it. Everything read from these files is
// checked and clamped here, so the rest of the program sees sane values.
#pragma once

#include <json/value.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "profiles/profile_records.h"

namespace halvorn::profiles {

class CBasicProfiledata;

inline constexpr const char* kMacroIndexFile = "macro.config";
inline constexpr const char* kMacroFileExtension = ".mac";

inline constexpr size_t kMaxMacros = 50;
inline constexpr size_t kMaxMacroEvents = 250;
inline constexpr uint32_t kMaxMacroDelayMs = 65535;
inline constexpr int kMacroFileVersion = 64;
// 250 events take about 25 KB as the program writes them; a bigger macro
// file or index is not ours and is not read.
inline constexpr std::uintmax_t kMaxMacroFileBytes = 1 << 20;

// Message box text ids.
inline constexpr const char* kTextMacroListFull = "message_text_30";
inline constexpr const char* kTextMacroEventsCut = "message_text_17";
inline constexpr const char* kTextDeleteMacro = "message_text_4";
inline constexpr const char* kTextMacroInUse = "message_text_2";
inline constexpr const char* kTextNotAMacro = "macro_not_a_macro";

// A key assignment of type 0x70 or 0x71 plays a macro: code 1 is its index.
inline constexpr uint8_t kMacroAssignment = 0x70;
inline constexpr uint8_t kMacroAssignmentAlternate = 0x71;
inline bool IsMacroAssignment(uint8_t type) {
  return type == kMacroAssignment || type == kMacroAssignmentAlternate;
}

// An identity read from a file names a file in the device folder only when
// it is a plain file name: not empty, at most 200 bytes, no '/', no "..",
// no NUL.
bool IsPlainFileName(std::string_view name);

// ---- The index -----------------------------------------------------------------

struct MacroEntry {
  std::string name;      // "MacroName"; empty when it is not a text
  std::string identity;  // "Guid"; empty when it cannot name a file
  bool operator==(const MacroEntry&) const = default;
};

// The entries of a parsed "macro.config", at most kMaxMacros. An entry that
// is not an object, or whose "Guid" is no plain file name, keeps its place
// (later entries keep their indices) with an empty identity, and says so on
// the debugger output.
std::vector<MacroEntry> MacroListFrom(const Json::Value& index);

// "macro.config" of the folder; empty when it is missing or damaged.
std::vector<MacroEntry> LoadMacroList(const std::filesystem::path& deviceFolder);

std::filesystem::path MacroFilePath(const std::filesystem::path& deviceFolder, std::string_view identity);

// ---- Events ----------------------------------------------------------------------

// One event as the device plays it.
struct MacroEventRecord {
  uint16_t delayMs = 0;
  uint8_t type = 0;    // 0-127
  bool down = false;   // "Action" "down"; anything else is a release
  uint8_t button = 0;
  bool operator==(const MacroEventRecord&) const = default;
};

// A delay text: decimal digits only, above 65535 read as 65535; anything
// else (empty, a sign, a space, a letter) reads as 0.
uint16_t ParseDelayText(std::string_view text);

// One element of "Events". Nothing for an element that is not an object or
// whose "Type" is not a whole number from 0 to 127. "Delay" as text by
// ParseDelayText, as a number cut to a whole number and clamped to 0-65535,
// otherwise 0; "Button" a number cut and clamped to 0-255, otherwise 0.
std::optional<MacroEventRecord> MacroEventFrom(const Json::Value& event);

// The usable events of a parsed macro file, at most kMaxMacroEvents.
std::vector<MacroEventRecord> MacroEventsFrom(const Json::Value& macroFile);

// Whether a parsed file is a macro the program plays whole: an object whose
// "Events" is a list of at most kMaxMacroEvents events MacroEventFrom reads.
bool IsMacroDocument(const Json::Value& macroFile);
// The events of the macro file; none when it is missing, damaged or too large.
std::vector<MacroEventRecord> LoadMacroEvents(const std::filesystem::path& macroFile);

// ---- Identities ------------------------------------------------------------------

// The stamp one millisecond after a MakeTimeStamp stamp
// ("2025_12_31_23_59_59_999" -> "2026_01_01_00_00_00_000"); nothing for a
// text that is not such a stamp.
std::optional<std::string> StampAfter(std::string_view stamp);

// stamp, or the first following millisecond that taken() does not claim.
std::string NextFreeStamp(std::string stamp, const std::function<bool(const std::string&)>& taken);

// ---- Key lists ---------------------------------------------------------------------

bool RefersToMacro(const std::vector<KeyListEntry>& keys, size_t macro);

// What deleting macro `deleted` does to a key list: references to it become
// the key's default assignment, references to later macros move down by
// one. True when anything changed.
bool RemoveMacroFromKeyList(std::vector<KeyListEntry>& keys, size_t deleted);

// ---- Operations ------------------------------------------------------------------

// The questions and notices the operations need; the window answers them
// with its message box. An unset ask counts as "no".
struct MacroPrompts {
  std::function<bool(const std::string& textId)> ask;
  std::function<void(const std::string& textId)> tell;
};

// One row of the macro editor's action list.
struct MacroRow {
  std::string event;  // the event object as JSON text
  std::string delay;  // the delay field's text
  bool operator==(const MacroRow&) const = default;
};

struct DeleteMacroResult {
  enum class Outcome { kDeleted, kDeclined, kFailed };
  Outcome outcome = Outcome::kFailed;
  // The current profile's key list was rewritten: the device must load it
  // again and download its macros and key table.
  bool currentProfileChanged = false;
};

class MacroStore {
 public:
  MacroStore(std::filesystem::path deviceFolder, MacroPrompts prompts);

  const std::filesystem::path& DeviceFolder() const { return folder_; }

  std::vector<MacroEntry> LoadMacroList() const;

  // A new entry "macro_<n>" (the first n free regardless of case) with a new
  // identity; its file appears with the first SaveMacro. The new index, or
  // nothing: the list is full (kTextMacroListFull told) or could not be written.
  std::optional<size_t> AddMacro();

  // A new entry named after the file (with "_<k>" appended while the name is
  // taken) whose macro file is a byte copy of it. A file that is no macro
  // (IsMacroDocument) is refused (kTextNotAMacro told).
  std::optional<size_t> ImportMacro(const std::filesystem::path& file);

  // A byte copy of the macro's file at `file`.
  bool ExportMacro(size_t index, const std::filesystem::path& file) const;

  // Writes the macro's file from the editor's rows. Each row's delay text is
  // normalised and written back, and its event re-serialised with that delay;
  // a row whose event is empty or not a JSON object is left out. More than
  // kMaxMacroEvents events are refused (kTextMacroEventsCut told): nothing is
  // written and the rows stay as they are.
  bool SaveMacro(size_t index, std::vector<MacroRow>& rows);

  bool RenameMacro(size_t index, const std::string& name);

  // Asks kTextDeleteMacro, then kTextMacroInUse when the current profile
  // (identity currentProfile) uses the macro; only after both it rewrites
  // both key layers of every profile of the list (through profileData's
  // secondary document, so the profile document stays as it is),
  // then "macro.config", then removes the macro file. Should a profile or
  // the index fail to be written, the profiles already rewritten get their
  // old bytes back.
  DeleteMacroResult DeleteMacro(size_t index, const std::string& currentProfile,
                                CBasicProfiledata& profileData);

 private:
  std::optional<Json::Value> ReadIndexForUpdate() const;
  bool WriteIndex(const Json::Value& index) const;
  std::string NewIdentity(const Json::Value& index) const;
  std::optional<size_t> Append(Json::Value index, const std::string& name, const std::string& identity);
  void Tell(const char* textId) const;
  bool Ask(const char* textId) const;

  std::filesystem::path folder_;
  MacroPrompts prompts_;
};

}  // namespace halvorn::profiles
