/*
 * Keeps a device folder's macros: an index JSON listing each macro's name and identity under
 * "MacroInfo", one file per identity holding the events, and the profiles whose key lists point at
 * macros by position. Reads parse with kMaxMacroFileBytes and drop malformed entries or events
 * with a debugger message. Changes to the index go through ReadIndexForUpdate, which moves an
 * unusable index aside before starting an empty one. New identities are time stamps stepped
 * forward until no file or entry uses them. DeleteMacro works out every profile change before
 * writing any, puts written profiles back when a later write fails, and removes the macro file
 * last.
 */
#include "profiles/macro_store.h"

#include <json/writer.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <exception>
#include <set>
#include <system_error>

#include "platform/debug_output.h"
#include "platform/stored_file.h"
#include "profiles/document_fields.h"
#include "profiles/json_file.h"
#include "profiles/profile_data.h"

namespace halvorn::profiles {
namespace {

namespace fs = std::filesystem;

constexpr const char* kProfileList = "ProfileList.ini";
constexpr const char* kProfileExtension = ".Json";
constexpr size_t kMaxIdentityBytes = 200;

const Json::StaticString kMacroInfo("MacroInfo");
const Json::StaticString kMacroName("MacroName");
const Json::StaticString kGuid("Guid");

// Our own files are read with our own, smaller limit.
JsonDocument ReadLimitedDocument(const fs::path& file) { return ReadJsonDocument(file, kMaxMacroFileBytes); }

// An index the program can change: an object whose "MacroInfo" is an array
// (or absent).
bool IsUsableIndex(const Json::Value& index) {
  if (!index.isObject()) return false;
  // A const lookup of a missing member gives null, which counts as usable; ReadIndexForUpdate then
  // adds the array.
  const Json::Value& list = index[kMacroInfo];
  return list.isNull() || list.isArray();
}

const Json::Value& EntriesOf(const Json::Value& index) {
  // Static, so the returned reference stays valid and callers can loop over it without checks.
  static const Json::Value kNone(Json::arrayValue);
  if (!index.isObject()) return kNone;
  const Json::Value& list = index[kMacroInfo];
  return list.isArray() ? list : kNone;
}

// Only ASCII letters are folded; every other byte, including the bytes of multibyte UTF-8
// characters, must match exactly.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// "Macro_1" and "macro_1" count as one name, so names that differ only in ASCII case are not
// added.
bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

bool NameTaken(const Json::Value& index, const std::string& name) {
  for (const Json::Value& entry : EntriesOf(index)) {
    if (!entry.isObject()) continue;
    const Json::Value& existing = entry[kMacroName];
    if (existing.isString() && SameName(existing.asString(), name)) return true;
  }
  return false;
}

bool FileExists(const fs::path& file) {
  std::error_code error;
  // symlink_status counts a dangling link as existing, and an error reading the status gives
  // false.
  return fs::exists(fs::symlink_status(file, error));
}

// The identities of the profiles listed in the folder's profile list, in
// list order, each once.
std::vector<std::string> ListedProfiles(const fs::path& folder) {
  std::vector<std::string> identities;
  const Json::Value read = ReadJsonFile(folder / kProfileList);
  const Json::Value& list = read;
  // A missing or malformed list yields no identities, and DeleteMacro then looks only at the
  // current profile.
  if (!list.isObject() || !list["profilelist"].isArray()) return identities;
  for (const Json::Value& entry : list["profilelist"]) {
    const Json::Value& identity = entry.isObject() ? entry["profileUUID"] : Json::Value::nullSingleton();
    // Identities become file names, so only those IsPlainFileName accepts are kept.
    if (!identity.isString() || !IsPlainFileName(identity.asString())) {
      DebugPrintf("%s: a profile without a usable identity is left out", (folder / kProfileList).c_str());
      continue;
    }
    // Duplicates are dropped so that no profile file is rewritten twice in one delete.
    if (std::find(identities.begin(), identities.end(), identity.asString()) == identities.end()) {
      identities.push_back(identity.asString());
    }
  }
  return identities;
}

// A profile file whose device document is there to be rewritten; the bytes
// it holds now, or nothing (said on the debugger output unless it is missing).
std::optional<std::string> ProfileFileBytes(const fs::path& file) {
  FileContents contents = ReadFileLimited(file, kMaxJsonFileBytes);
  // A missing file returns quietly; every other failure falls through to the message below.
  if (contents.status == FileContents::Status::kMissing) return std::nullopt;
  if (contents.status == FileContents::Status::kRead) {
    const JsonDocument document = ParseJsonDocument(contents.bytes);
    const Json::Value& root = document.value;
    // Only a document whose "Device" array starts with an object counts. Its bytes are handed back
    // untouched so that a failed rewrite can put them back.
    if (document.status == JsonDocument::Status::kOk && root.isObject() && root["Device"].isArray() &&
        root["Device"][0].isObject()) {
      return std::move(contents.bytes);
    }
  }
  DebugPrintf("%s: no device document; its keys are left as they are", file.c_str());
  return std::nullopt;
}

}  // namespace

bool IsPlainFileName(std::string_view name) {
  // Refuses empty names, names longer than kMaxIdentityBytes, and any containing '/', NUL or "..":
  // "macro_1" passes, "a/b" and "x..y" do not.
  return !name.empty() && name.size() <= kMaxIdentityBytes && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos && name.find("..") == std::string_view::npos;
}

std::vector<MacroEntry> MacroListFrom(const Json::Value& index) {
  std::vector<MacroEntry> entries;
  const Json::Value& list = EntriesOf(index);
  // At most kMaxMacros entries are read; the rest of the index is ignored.
  for (Json::ArrayIndex i = 0; i < list.size() && entries.size() < kMaxMacros; ++i) {
    MacroEntry entry;
    const Json::Value& element = list[i];
    if (element.isObject()) {
      if (element[kMacroName].isString()) entry.name = element[kMacroName].asString();
      const Json::Value& guid = element[kGuid];
      if (guid.isString() && IsPlainFileName(guid.asString())) {
        entry.identity = guid.asString();
      } else {
        DebugPrintf("macro %u: \"Guid\" names no file in the device folder; its file is left out", i);
      }
    } else {
      DebugPrintf("macro %u: not an object; left out", i);
    }
    // A bad element still yields an entry with empty name and identity, so positions stay those of
    // the index, which key lists use as macro numbers.
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::vector<MacroEntry> LoadMacroList(const fs::path& deviceFolder) {
  const JsonDocument document = ReadLimitedDocument(deviceFolder / kMacroIndexFile);
  // A missing or unreadable index gives an empty list rather than an error.
  if (document.status != JsonDocument::Status::kOk) return {};
  return MacroListFrom(document.value);
}

fs::path MacroFilePath(const fs::path& deviceFolder, std::string_view identity) {
  std::string name(identity);
  name += kMacroFileExtension;
  return deviceFolder / name;
}

uint16_t ParseDelayText(std::string_view text) {
  // Empty text and any non-digit, including a sign or a space, give 0.
  if (text.empty()) return 0;
  uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    // Capping at one above the limit after each digit keeps long texts from overflowing; an
    // over-long number stops at kMaxMacroDelayMs + 1 and is then cut to the limit.
    value = std::min<uint32_t>(value * 10 + static_cast<uint32_t>(c - '0'), kMaxMacroDelayMs + 1);
  }
  return static_cast<uint16_t>(std::min(value, kMaxMacroDelayMs));
}

std::optional<MacroEventRecord> MacroEventFrom(const Json::Value& event) {
  if (!event.isObject()) return std::nullopt;
  // Type must be a whole number from 0 to 0x7F or the event is refused; every other field falls
  // back to a default.
  const std::optional<int64_t> type = WholeNumberOf(event["Type"], 0, 0x7F);
  if (!type) return std::nullopt;
  MacroEventRecord record;
  record.type = static_cast<uint8_t>(*type);
  const Json::Value& action = event["Action"];
  // Anything but the exact text "down" counts as a release.
  record.down = action.isString() && action.asString() == "down";
  const Json::Value& delay = event["Delay"];
  // Delay may be text, as MacroRowOf writes it, or a number; both end up within
  // 0..kMaxMacroDelayMs.
  if (delay.isString()) {
    record.delayMs = ParseDelayText(delay.asString());
  } else {
    record.delayMs = static_cast<uint16_t>(ClampedNumberOf(delay, 0, kMaxMacroDelayMs).value_or(0));
  }
  record.button = static_cast<uint8_t>(ClampedNumberOf(event["Button"], 0, 0xFF).value_or(0));
  return record;
}

std::vector<MacroEventRecord> MacroEventsFrom(const Json::Value& macroFile) {
  std::vector<MacroEventRecord> events;
  if (!macroFile.isObject() || !macroFile["Events"].isArray()) return events;
  for (const Json::Value& element : macroFile["Events"]) {
    // Events past kMaxMacroEvents are dropped and unreadable ones skipped, so a long or partly bad
    // file still loads.
    if (events.size() == kMaxMacroEvents) break;
    if (const auto event = MacroEventFrom(element)) events.push_back(*event);
  }
  return events;
}

bool IsMacroDocument(const Json::Value& macroFile) {
  // Stricter than MacroEventsFrom: too many events, or a single unreadable one, refuses the whole
  // document.
  if (!macroFile.isObject() || !macroFile["Events"].isArray() || macroFile["Events"].size() > kMaxMacroEvents) {
    return false;
  }
  const Json::Value& events = macroFile["Events"];
  return std::all_of(events.begin(), events.end(), [](const Json::Value& event) { return MacroEventFrom(event); });
}

std::vector<MacroEventRecord> LoadMacroEvents(const fs::path& macroFile) {
  const JsonDocument document = ReadLimitedDocument(macroFile);
  if (document.status != JsonDocument::Status::kOk) return {};
  return MacroEventsFrom(document.value);
}

std::optional<std::string> StampAfter(std::string_view stamp) {
  // Expects exactly seven non-negative integers joined by '_', with nothing before or after them.
  int fields[7];
  const char* at = stamp.data();
  const char* end = stamp.data() + stamp.size();
  for (int i = 0; i < 7; ++i) {
    if (i > 0) {
      if (at == end || *at != '_') return std::nullopt;
      ++at;
    }
    const auto [next, error] = std::from_chars(at, end, fields[i]);
    // next == at catches a field with no digits. from_chars accepts a leading minus for int, so
    // negatives are refused separately.
    if (error != std::errc() || next == at || fields[i] < 0) return std::nullopt;
    at = next;
  }
  if (at != end) return std::nullopt;
  using namespace std::chrono;
  const year_month_day date{year{fields[0]}, month{static_cast<unsigned>(fields[1])},
                            day{static_cast<unsigned>(fields[2])}};
  // year_month_day::ok refuses impossible days such as the 31st of a 30-day month; the time fields
  // are range-checked by hand.
  if (!date.ok() || fields[3] > 23 || fields[4] > 59 || fields[5] > 59 || fields[6] > 999) return std::nullopt;
  // One millisecond is added and the sum normalised through sys_time, so 999 ms carries into the
  // next second and 23:59:59.999 into the next day.
  const sys_time<milliseconds> next = sys_days{date} + hours{fields[3]} + minutes{fields[4]} +
                                      seconds{fields[5]} + milliseconds{fields[6] + 1};
  const sys_days nextDay = floor<days>(next);
  const year_month_day nextDate{nextDay};
  const hh_mm_ss<milliseconds> time{next - nextDay};
  char text[80];
  // Month, day and time fields are zero-padded and the year is written as is, so the result can
  // differ in padding from the input.
  snprintf(text, sizeof text, "%d_%02u_%02u_%02d_%02d_%02d_%03d", static_cast<int>(nextDate.year()),
           static_cast<unsigned>(nextDate.month()), static_cast<unsigned>(nextDate.day()),
           static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
           static_cast<int>(time.seconds().count()), static_cast<int>(time.subseconds().count()));
  return std::string(text);
}

std::string NextFreeStamp(std::string stamp, const std::function<bool(const std::string&)>& taken) {
  // Only as many stamps can be taken as there are files and entries, so the
  // walk ends; the bound only guards against a clock text we cannot step.
  for (int step = 0; step < 1000000 && taken(stamp); ++step) {
    std::optional<std::string> next = StampAfter(stamp);
    if (!next) {
      // Text that is not a stamp is made different by appending "_1" on each step until taken says
      // no.
      stamp += "_1";
      continue;
    }
    stamp = std::move(*next);
  }
  return stamp;
}

bool RefersToMacro(const std::vector<KeyListEntry>& keys, size_t macro) {
  // Only macro assignments whose code1 equals the macro's position count.
  return std::any_of(keys.begin(), keys.end(),
                     [&](const KeyListEntry& key) { return IsMacroAssignment(key.type) && key.code1 == macro; });
}

bool RemoveMacroFromKeyList(std::vector<KeyListEntry>& keys, size_t deleted) {
  bool changed = false;
  for (KeyListEntry& key : keys) {
    // Keys on macros before the deleted one are left alone.
    if (!IsMacroAssignment(key.type) || key.code1 < deleted) continue;
    // The key on the deleted macro goes back to its default assignment. Keys on later macros move
    // down one, because positions close up in the index: deleting macro 2 turns a key on 5 into 4.
    if (key.code1 == deleted) {
      key.type = key.defaultType;
      key.code1 = key.defaultCode1;
      key.code2 = key.defaultCode2;
    } else {
      --key.code1;
    }
    changed = true;
  }
  return changed;
}

// ---- MacroStore --------------------------------------------------------------

MacroStore::MacroStore(fs::path deviceFolder, MacroPrompts prompts)
    : folder_(std::move(deviceFolder)), prompts_(std::move(prompts)) {}

void MacroStore::Tell(const char* textId) const {
  // Without a tell callback the message is dropped.
  if (prompts_.tell) prompts_.tell(textId);
}

// Without an ask callback every question counts as no, so a delete is declined.
bool MacroStore::Ask(const char* textId) const { return prompts_.ask && prompts_.ask(textId); }

std::vector<MacroEntry> MacroStore::LoadMacroList() const { return profiles::LoadMacroList(folder_); }

std::optional<Json::Value> MacroStore::ReadIndexForUpdate() const {
  const fs::path file = folder_ / kMacroIndexFile;
  JsonDocument document = ReadLimitedDocument(file);
  if (document.status == JsonDocument::Status::kOk && IsUsableIndex(document.value)) {
    // A missing "MacroInfo" is filled in so callers can append to it directly.
    if (!document.value[kMacroInfo].isArray()) document.value[kMacroInfo] = Json::Value(Json::arrayValue);
    return std::move(document.value);
  }
  if (document.status != JsonDocument::Status::kMissing) {
    if (document.status == JsonDocument::Status::kOk) DebugPrintf("%s: not a macro list", file.c_str());
    // Never written over: what it holds may still be worth something to someone.
    if (!MoveAside(file)) return std::nullopt;
  }
  // Reached when the index is missing or was moved aside; the caller starts from an empty list.
  Json::Value index(Json::objectValue);
  index[kMacroInfo] = Json::Value(Json::arrayValue);
  return index;
}

bool MacroStore::WriteIndex(const Json::Value& index) const {
  return WriteJsonFile(folder_ / kMacroIndexFile, index);
}

std::string MacroStore::NewIdentity(const Json::Value& index) const {
  return NextFreeStamp(MakeTimeStamp(), [&](const std::string& stamp) {
    // Files are checked as well as entries, so a macro file with no index entry is never reused.
    if (FileExists(MacroFilePath(folder_, stamp))) return true;
    for (const Json::Value& entry : EntriesOf(index)) {
      if (entry.isObject() && entry[kGuid].isString() && entry[kGuid].asString() == stamp) return true;
    }
    return false;
  });
}

std::optional<size_t> MacroStore::Append(Json::Value index, const std::string& name, const std::string& identity) {
  Json::Value entry(Json::objectValue);
  entry[kMacroName] = name;
  entry[kGuid] = identity;
  index[kMacroInfo].append(entry);
  if (!WriteIndex(index)) return std::nullopt;
  // The new entry is last, so its position is size - 1, the number key lists will use for it.
  return index[kMacroInfo].size() - 1;
}

std::optional<size_t> MacroStore::AddMacro() {
  std::optional<Json::Value> index = ReadIndexForUpdate();
  if (!index) return std::nullopt;
  // Raw entries, malformed ones included, count against kMaxMacros.
  if ((*index)[kMacroInfo].size() >= kMaxMacros) {
    Tell(kTextMacroListFull);
    return std::nullopt;
  }
  std::string name;
  // Tries macro_1, macro_2, and so on until a name is free in any letter case. The loop ends
  // because only as many names can be taken as there are entries.
  for (int n = 1;; ++n) {
    name = "macro_" + std::to_string(n);
    if (!NameTaken(*index, name)) break;
  }
  const std::string identity = NewIdentity(*index);
  return Append(std::move(*index), name, identity);
}

std::optional<size_t> MacroStore::ImportMacro(const fs::path& file) {
  std::optional<Json::Value> index = ReadIndexForUpdate();
  if (!index) return std::nullopt;
  if ((*index)[kMacroInfo].size() >= kMaxMacros) {
    Tell(kTextMacroListFull);
    return std::nullopt;
  }
  // The file is read once, and the same bytes are checked and then written, so what was checked is
  // what gets stored.
  const FileContents contents = ReadFileLimited(file, kMaxMacroFileBytes);
  if (contents.status != FileContents::Status::kRead) {
    DebugPrintf("%s: cannot be imported (%s)", file.c_str(),
                contents.status == FileContents::Status::kTooLarge ? "too large" : "cannot be read");
    return std::nullopt;
  }
  const JsonDocument document = ParseJsonDocument(contents.bytes);
  if (document.status != JsonDocument::Status::kOk || !IsMacroDocument(document.value)) {
    DebugPrintf("%s: not a macro file; not imported", file.c_str());
    Tell(kTextNotAMacro);
    return std::nullopt;
  }
  // The macro is named after the file's stem. Each suffix is added to the last one, so "a" goes on
  // to "a_1" and then "a_1_2".
  std::string name = GetFileStem(file);
  for (int k = 1; NameTaken(*index, name); ++k) {
    // Appended piece by piece: g++ 12 warns falsely about "_" + string at -O2.
    name += '_';
    name += std::to_string(k);
  }
  const std::string identity = NewIdentity(*index);
  const fs::path target = MacroFilePath(folder_, identity);
  std::string error;
  // The macro file is written before the index entry, so a failure here leaves the index as it
  // was.
  if (!WriteFileAtomically(target, contents.bytes, &error)) {
    DebugOutput(error);
    return std::nullopt;
  }
  std::optional<size_t> added = Append(std::move(*index), name, identity);
  // When the index cannot be written, the new file is removed again so that no file is left
  // without an entry; a failed removal is ignored.
  if (!added) {
    std::error_code ignored;
    fs::remove(target, ignored);
  }
  return added;
}

bool MacroStore::ExportMacro(size_t index, const fs::path& file) const {
  const std::vector<MacroEntry> list = LoadMacroList();
  // The position is resolved through the index, so an entry without a usable identity cannot be
  // exported.
  if (index >= list.size() || list[index].identity.empty()) return false;
  const fs::path source = MacroFilePath(folder_, list[index].identity);
  // The bytes are copied as they are, without parsing them.
  const FileContents contents = ReadFileLimited(source, kMaxMacroFileBytes);
  if (contents.status != FileContents::Status::kRead) {
    DebugPrintf("%s: cannot be exported", source.c_str());
    return false;
  }
  std::string error;
  if (!WriteFileAtomically(file, contents.bytes, &error)) {
    DebugOutput(error);
    return false;
  }
  return true;
}

bool MacroStore::SaveMacro(size_t index, std::vector<MacroRow>& rows) {
  const std::vector<MacroEntry> list = LoadMacroList();
  // rows is replaced only after the file is written, so on any refusal the editor keeps its rows
  // as they were.
  if (index >= list.size() || list[index].identity.empty()) return false;
  Json::Value document(Json::objectValue);
  document[kMacroName] = list[index].name;
  document[kGuid] = list[index].identity;
  document["Version"] = kMacroFileVersion;
  Json::Value& events = document["Events"] = Json::Value(Json::arrayValue);
  std::vector<MacroRow> normalised = rows;
  for (size_t j = 0; j < normalised.size(); ++j) {
    MacroRow& row = normalised[j];
    // The delay text is normalised first ("0120" becomes "120", "abc" becomes "0") and then copied
    // into the event's "Delay", so row and file agree.
    row.delay = std::to_string(ParseDelayText(row.delay));
    // A row without a usable event is left out; the rows after it are kept.
    if (row.event.empty()) continue;
    JsonDocument event = ParseJsonDocument(row.event);
    if (event.status != JsonDocument::Status::kOk || !event.value.isObject()) {
      DebugPrintf("macro row %zu: the event is not a JSON object; left out", j);
      continue;
    }
    event.value["Delay"] = row.delay;
    row.event = CompactJsonText(event.value);
    events.append(std::move(event.value));
  }
  // Every event is kept or the save is refused: a macro longer than the
  // keyboard plays is never cut short behind the user's back.
  if (events.size() > kMaxMacroEvents) {
    Tell(kTextMacroEventsCut);
    return false;
  }
  // Name and identity come from the index, not from the rows.
  if (!WriteJsonFile(MacroFilePath(folder_, list[index].identity), document)) return false;
  rows = std::move(normalised);
  return true;
}

bool MacroStore::RenameMacro(size_t index, const std::string& name) {
  const JsonDocument document = ReadLimitedDocument(folder_ / kMacroIndexFile);
  if (document.status != JsonDocument::Status::kOk) return false;
  Json::Value root = document.value;
  const Json::Value& entries = EntriesOf(root);
  // Positions beyond what MacroListFrom would list, and entries that are not objects, are refused.
  if (index >= std::min<size_t>(entries.size(), kMaxMacros) || !entries[Json::ArrayIndex(index)].isObject()) {
    return false;
  }
  // Only the name member changes; the rest of the index is written back as it was read.
  root[kMacroInfo][Json::ArrayIndex(index)][kMacroName] = name;
  return WriteIndex(root);
}

DeleteMacroResult MacroStore::DeleteMacro(size_t index, const std::string& currentProfile,
                                          CBasicProfiledata& profileData) {
  using Outcome = DeleteMacroResult::Outcome;
  DeleteMacroResult result;
  const JsonDocument indexDocument = ReadLimitedDocument(folder_ / kMacroIndexFile);
  if (indexDocument.status != JsonDocument::Status::kOk) return result;
  const std::vector<MacroEntry> list = MacroListFrom(indexDocument.value);
  // The position is checked against MacroListFrom, which counts at most kMaxMacros entries.
  if (index >= list.size()) return result;

  // The first question comes only once the macro is known to exist.
  if (!Ask(kTextDeleteMacro)) {
    result.outcome = Outcome::kDeclined;
    return result;
  }

  // Every profile is looked at before anything is written, so that declining
  // the second question leaves every file as it was.
  struct Rewrite {
    fs::path file;
    std::string bytes;  // as it was, to put back should a later write fail
    std::vector<KeyListEntry> keys;
    std::optional<std::vector<KeyListEntry>> functionKeys;  // the keyboard's function layer
  };
  std::vector<Rewrite> rewrites;
  bool currentUsesMacro = false;
  std::vector<std::string> profiles = ListedProfiles(folder_);
  // The current profile is added when the list lacks it, so its use of the macro is checked and
  // rewritten even when it is not listed.
  if (IsPlainFileName(currentProfile) &&
      std::find(profiles.begin(), profiles.end(), currentProfile) == profiles.end()) {
    profiles.push_back(currentProfile);
  }
  for (const std::string& profile : profiles) {
    const fs::path file = folder_ / (profile + kProfileExtension);
    std::optional<std::string> bytes = ProfileFileBytes(file);
    if (!bytes) continue;
    // profileData's secondary slot is reused for every profile, so each key list is copied out
    // before the next load.
    profileData.LoadSecondary(file);
    std::vector<KeyListEntry> keys = profileData.GetSecondaryKeyList();
    std::optional<std::vector<KeyListEntry>> functionKeys = profileData.GetSecondaryFunctionKeyList();
    const bool isCurrent = profile == currentProfile;
    if (isCurrent) {
      // Only the current profile's use of the macro leads to the second question; other profiles
      // are changed without asking.
      currentUsesMacro = RefersToMacro(keys, index) || (functionKeys && RefersToMacro(*functionKeys, index));
    }
    // Both layers, whichever uses the macro.
    bool changed = RemoveMacroFromKeyList(keys, index);
    if (functionKeys && RemoveMacroFromKeyList(*functionKeys, index)) changed = true;
    if (changed) {
      if (isCurrent) result.currentProfileChanged = true;
      // The original bytes are kept with the new key lists, so that restore can write them back.
      rewrites.push_back({file, std::move(*bytes), std::move(keys), std::move(functionKeys)});
    }
  }
  if (currentUsesMacro && !Ask(kTextMacroInUse)) {
    // Declining clears currentProfileChanged, since nothing will be written.
    result.currentProfileChanged = false;
    result.outcome = Outcome::kDeclined;
    return result;
  }

  size_t written = 0;
  // Writes back, from their saved bytes, only the profiles written before the one that failed.
  const auto restore = [&] {
    for (size_t i = 0; i < written; ++i) {
      std::string error;
      if (!WriteFileAtomically(rewrites[i].file, rewrites[i].bytes, &error)) DebugOutput(error);
    }
    result.currentProfileChanged = false;
  };
  for (; written < rewrites.size(); ++written) {
    const Rewrite& rewrite = rewrites[written];
    // Each profile is loaded into the secondary slot again before its lists are set, since the
    // slot still holds the last profile of the first pass.
    profileData.LoadSecondary(rewrite.file);
    profileData.SetSecondaryKeyList(rewrite.keys);
    if (rewrite.functionKeys) profileData.SetSecondaryFunctionKeyList(*rewrite.functionKeys);
    if (!profileData.SaveSecondary(rewrite.file)) {
      DebugPrintf("%s: cannot be written; the macro stays", rewrite.file.c_str());
      restore();
      return result;
    }
  }

  Json::Value root = indexDocument.value;
  Json::Value removed;
  // removeIndex closes the gap, which is why keys on later macros were moved down one.
  root[kMacroInfo].removeIndex(Json::ArrayIndex(index), &removed);
  // A failed index write puts every profile back, so the key lists and the index keep agreeing.
  if (!WriteIndex(root)) {
    restore();
    return result;
  }
  // The file goes last: should anything before have failed, the macro is whole.
  if (!list[index].identity.empty()) {
    std::error_code error;
    fs::remove(MacroFilePath(folder_, list[index].identity), error);
    // A file that cannot be removed is only reported; the macro is already gone from the index,
    // and the outcome stays deleted.
    if (error) DebugPrintf("%s: %s", MacroFilePath(folder_, list[index].identity).c_str(), error.message().c_str());
  }
  result.outcome = Outcome::kDeleted;
  return result;
}

}  // namespace halvorn::profiles
