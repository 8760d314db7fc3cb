// Fuzzes "macro.config" as the program reads it: the macro list, the macro
// count keys are checked against, and the download's reading of the listed
// macros (over a closed channel, so nothing is sent). Input: the file's bytes.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "devices/base/macro_download.h"
#include "fuzz_folder.h"
#include "profiles/json_file.h"
#include "profiles/macro_store.h"

namespace {

using namespace halvorn;

using fuzz::Require;

// The device folder, emptied before each input.
const std::filesystem::path& DeviceFolder() {
  const std::filesystem::path& folder = fuzz::ScratchFolder();
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) std::filesystem::remove_all(entry.path(), ignored);
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::filesystem::path& folder = DeviceFolder();
  // Written plainly: flushing to disk would make every run slow.
  std::ofstream(folder / profiles::kMacroIndexFile, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  const std::vector<profiles::MacroEntry> list = profiles::LoadMacroList(folder);

  const profiles::JsonDocument document = profiles::ParseJsonDocument(bytes);
  if (document.status == profiles::JsonDocument::Status::kOk && size <= profiles::kMaxMacroFileBytes) {
    Require(list == profiles::MacroListFrom(document.value));
  } else {
    Require(list.empty());
  }
  Require(list.size() <= profiles::kMaxMacros);
  for (const profiles::MacroEntry& entry : list) {
    Require(entry.identity.empty() || profiles::IsPlainFileName(entry.identity));
    Require(entry.identity.find('/') == std::string::npos);
  }

  // Keys on every macro index a key can hold.
  std::vector<profiles::KeyListEntry> keys;
  for (uint16_t i = 0; i < 256; ++i) keys.push_back({i, profiles::kMacroAssignment, static_cast<uint8_t>(i)});
  std::vector<int> used = devices::CollectUsedMacros(keys, folder);
  Require(used.size() == list.size());

  // No macro file exists, so each listed macro is sent without events.
  static CommandChannel closed(nullptr);
  DeviceInformation information;
  information.bytes[6] = 255;
  used.push_back(255);  // an index the list cannot have
  Require(devices::DownloadMacros(closed, folder, used, information) == 0);

  std::vector<int> order;
  const std::vector<uint8_t> table = devices::DeviceKeyTable(keys, 3 * 256, list.size(), order);
  Require(order.size() == list.size());
  for (size_t i = 0; i < 256; ++i) {
    Require(table[3 * i] == (i < list.size() ? profiles::kMacroAssignment : 0));
    Require(i >= list.size() || table[3 * i + 1] == i);
  }
  return 0;
}
