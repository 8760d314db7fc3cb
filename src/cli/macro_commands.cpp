#include "cli/macro_commands.h"

#include <json/json.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "cli/attached_keyboard.h"
#include "cli/json_output.h"
#include "cli/macro_event_words.h"
#include "profiles/macro_store.h"
#include "profiles/profile_list.h"

namespace halvorn::cli {
namespace {

using profiles::MacroEntry;
using profiles::MacroEventRecord;
using profiles::MacroStore;

static_assert(profiles::kMaxMacros == 50, "the list-full message names the limit");
static_assert(profiles::kMaxMacroEvents == 250, "the refusal names the limit");
static_assert(profiles::kMaxMacroFileBytes == 1 << 20, "the refusal names the limit");

// The keyboard's macro list in its data folder, as it is now.
struct Macros {
  MacroStore store;
  std::vector<MacroEntry> entries;

  // Names match in any letter case, as profile names do; the first wins.
  std::optional<size_t> Find(std::string_view name) const {
    for (size_t i = 0; i < entries.size(); ++i) {
      if (profiles::SameProfileName(entries[i].name, name)) return i;
    }
    return std::nullopt;
  }
  // The macro's events; none when its file is missing or unusable.
  std::vector<MacroEventRecord> Events(size_t index) const {
    const std::string& identity = entries[index].identity;
    if (identity.empty()) return {};
    return profiles::LoadMacroEvents(profiles::MacroFilePath(store.DeviceFolder(), identity));
  }
};

// The device object gives the folder without opening the keyboard; nullopt,
// with a message on err, when the default data or a data folder is missing.
std::optional<Macros> ReadMacros(std::string_view label, std::ostream& err, profiles::MacroPrompts prompts = {}) {
  const std::unique_ptr<devices::CQuenloKeyboardDevice> keyboard = LoadKeyboard(err);
  if (!keyboard) return std::nullopt;
  const std::optional<std::filesystem::path> folder = KeyboardDataFolder(*keyboard, label, err);
  if (!folder) return std::nullopt;
  MacroStore store(*folder, std::move(prompts));
  std::vector<MacroEntry> entries = store.LoadMacroList();
  return Macros{std::move(store), std::move(entries)};
}

// Runs `operation` on the macro the first argument names.
template <typename Operation>
int OnNamedMacro(const Invocation& invocation, std::ostream& err, Operation operation) {
  const std::string label = invocation.Label();
  const std::optional<Macros> macros = ReadMacros(label, err);
  if (!macros) return 1;
  const std::string& name = invocation.arguments[0];
  const std::optional<size_t> index = macros->Find(name);
  if (!index) {
    err << label << "the keyboard has no macro named \"" << name << "\" (halvornctl macros lists them)\n";
    return 2;
  }
  return operation(*macros, *index, label);
}

}  // namespace

int RunMacros(const Invocation& invocation, std::ostream& out, std::ostream& err) {
  const std::optional<Macros> macros = ReadMacros(invocation.Label(), err);
  if (!macros) return 1;
  Json::Value rows(Json::arrayValue);
  for (size_t i = 0; i < macros->entries.size(); ++i) {
    Json::Value row(Json::objectValue);
    row["index"] = static_cast<Json::UInt>(i);
    row["name"] = macros->entries[i].name;
    row["events"] = static_cast<Json::UInt>(macros->Events(i).size());
    rows.append(row);
  }
  if (invocation.json) {
    PrintJson(rows, out);
    return 0;
  }
  // The name last: it may hold spaces.
  char start[24];
  for (const Json::Value& row : rows) {
    snprintf(start, sizeof start, "%2u  %3u  ", row["index"].asUInt(), row["events"].asUInt());
    out << start << row["name"].asString() << "\n";
  }
  return 0;
}

int RunMacroShow(const Invocation& invocation, std::ostream& out, std::ostream& err) {
  return OnNamedMacro(invocation, err, [&](const Macros& macros, size_t index, std::string_view) {
    Json::Value rows(Json::arrayValue);
    for (const MacroEventRecord& event : macros.Events(index)) {
      Json::Value row(Json::objectValue);
      row["delay"] = event.delayMs;
      row["type"] = event.type;
      row["action"] = std::string(MacroActionWord(event));
      row["button"] = event.button;
      row["text"] = MacroEventText(event);
      rows.append(row);
    }
    if (invocation.json) {
      PrintJson(rows, out);
      return 0;
    }
    char start[32];
    for (Json::ArrayIndex i = 0; i < rows.size(); ++i) {
      snprintf(start, sizeof start, "%3u  %5u ms  ", i, rows[i]["delay"].asUInt());
      out << start << rows[i]["text"].asString() << "\n";
    }
    return 0;
  });
}

// The name the list gave the macro goes to out: it comes from the file's
// name, made unique. The store refuses a file that is no macro, and a full
// list; what it tells says which.
int RunMacroImport(const Invocation& invocation, std::ostream& out, std::ostream& err) {
  const std::string label = invocation.Label();
  const std::filesystem::path file = invocation.arguments[0];
  // Opening anything but a plain file (a FIFO) could wait for ever.
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) {
    err << label << "cannot read " << file.string() << "\n";
    return 1;
  }
  if (const std::uintmax_t size = std::filesystem::file_size(file, error);
      !error && size > profiles::kMaxMacroFileBytes) {
    err << label << "not a macro file: larger than 1 MiB (" << file.string() << ")\n";
    return 2;
  }
  std::string told;
  profiles::MacroPrompts prompts;
  prompts.tell = [&told](const std::string& textId) { told = textId; };
  std::optional<Macros> macros = ReadMacros(label, err, std::move(prompts));
  if (!macros) return 1;
  const std::optional<size_t> index = macros->store.ImportMacro(file);
  if (told == profiles::kTextMacroListFull) {
    err << label << "the keyboard has 50 macros, the most it keeps\n";
    return 2;
  }
  if (told == profiles::kTextNotAMacro) {
    err << label
        << "not a macro file: it must be a JSON object whose \"Events\" list holds at most 250 events the "
           "keyboard plays ("
        << file.string() << ")\n";
    return 2;
  }
  const std::vector<MacroEntry> entries = macros->store.LoadMacroList();
  if (!index || *index >= entries.size()) {
    err << label << file.string() << " could not be added to " << macros->store.DeviceFolder().string() << "\n";
    return 1;
  }
  out << entries[*index].name << "\n";
  return 0;
}

int RunMacroExport(const Invocation& invocation, std::ostream&, std::ostream& err) {
  const std::filesystem::path file = invocation.arguments[1];
  return OnNamedMacro(invocation, err, [&](const Macros& macros, size_t index, std::string_view label) {
    if (macros.store.ExportMacro(index, file)) return 0;
    err << label << "the macro's file could not be copied to " << file.string() << "\n";
    return 1;
  });
}

// What the window's key save sends: the macros the keys of both layers use,
// in the order the keyboard's key tables point into them.
int RunMacroDownload(const Invocation& invocation, std::ostream&, std::ostream& err) {
  const std::string label = invocation.Label();
  const std::unique_ptr<devices::CQuenloKeyboardDevice> keyboard = LoadKeyboard(err);
  if (!keyboard) return 1;
  if (const int status = AttachKeyboard(*keyboard, label, err); status != 0) return status;
  const std::string problem = MacroDownloadProblem(keyboard->MacroDownload(), kKeyboardKind);
  if (problem.empty()) return 0;
  err << label << problem << "\n";
  return 1;
}

}  // namespace halvorn::cli
