// Fuzzes the parse every JSON file goes through, then what the program does
// with a parsed document: the Language.config and registry store checks,
// the profile list's selection, and writing the document back. Input: a
// file's bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_folder.h"
#include "profiles/json_file.h"
#include "profiles/language_settings.h"
#include "profiles/profile_list.h"
#include "profiles/registry_store.h"

namespace {

using namespace halvorn::profiles;

// Bounds the work per input: an object may hold thousands of members.
constexpr size_t kMaxNamesTried = 32;

using halvorn::fuzz::Require;
namespace fs = std::filesystem;

bool StaysInsideTheSkin(const std::string& file) {
  if (file.empty() || file.front() == '/') return false;
  for (size_t start = 0; start <= file.size();) {
    const size_t slash = std::min(file.find('/', start), file.size());
    if (std::string_view(file).substr(start, slash - start) == "..") return false;
    start = slash + 1;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const JsonDocument document = ParseJsonDocument(text);
  if (document.status != JsonDocument::Status::kOk) {
    Require(document.status == JsonDocument::Status::kDamaged && document.value.isNull() && !document.error.empty());
    return 0;
  }
  const Json::Value& root = document.value;

  if (const std::optional<std::vector<LanguageEntry>> entries = LanguageEntriesFrom(root)) {
    Require(root.isObject() && root["Language"].isArray() && entries->size() <= root["Language"].size());
    for (const LanguageEntry& entry : *entries) {
      Require(StaysInsideTheSkin(entry.file));
      const int index = LanguageIndexOf(*entries, static_cast<uint32_t>(entry.id));
      Require(index >= 0 && static_cast<size_t>(index) < entries->size());
    }
  }

  Require(!DwordFromStore(root, "LANGUAGE") || root.isObject());
  if (root.isObject()) {
    size_t tried = 0;
    for (const std::string& name : root.getMemberNames()) {
      if (++tried > kMaxNamesTried) break;
      if (const std::optional<uint32_t> value = DwordFromStore(root, name)) {
        Require(root[name].isNumeric() && root[name].asDouble() == static_cast<double>(*value));
      }
    }
  }

  // As a profile list, whatever it holds: a profile file in the folder, or
  // none when the selected entry names no file there.
  const fs::path& folder = halvorn::fuzz::ScratchFolder();
  for (const auto& entry : fs::directory_iterator(folder)) fs::remove_all(entry.path());
  halvorn::fuzz::WriteBytes(folder / kProfileListFile, text);
  if (const std::optional<fs::path> selected = SelectedProfileFile(folder, folder / "none.Json")) {
    Require(selected->parent_path() == folder && selected->extension() == ".Json");
  }

  // Written back, the text reads as the same document and writes the same text.
  const std::string written = StyledJsonText(root);
  Require(!written.empty() && written.back() == '\n' && written[written.size() - 2] != '\n');
  const JsonDocument again = ParseJsonDocument(written);
  Require(again.status == JsonDocument::Status::kOk && again.value == root);
  Require(StyledJsonText(again.value) == written);
  return 0;
}
