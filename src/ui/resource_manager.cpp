/*
 * Loads a skin's resource index and language file from a skin folder and maps resource names to
 * paths inside that folder. Index entries, resource names and relative paths all go through
 * SafeRelativePath, so they resolve under folder_. LoadResource and LoadLanguage read the whole
 * file (at most 16 MiB) and parse it with pugixml. They replace resources_ or texts_ only after
 * every entry has passed its checks; on failure the old map stays and the problem goes to the
 * debug output. SetResourcePath clears resources_, so LoadResource has to run again after it.
 */
#include "ui/resource_manager.h"

#include <pugixml.hpp>

#include <fstream>
#include <system_error>
#include <vector>

#include "platform/debug_output.h"
#include "ui/control.h"
#include "ui/paint_manager.h"

namespace dui {
namespace {

// Far beyond any real skin file; keeps a stray big file from being read whole.
constexpr std::uintmax_t kMaxFileSize = 16u << 20;

// "a\\b/c.xml" as its components; nothing for an absolute path, a drive
// letter, a ".." component or a character no file name should carry.
std::optional<std::filesystem::path> SafeRelativePath(std::string_view text) {
  // A leading separator is rejected here because the loop below skips empty parts, so "/etc" would
  // otherwise become the relative "etc".
  if (text.empty() || text.front() == '/' || text.front() == '\\') return std::nullopt;
  std::filesystem::path result;
  size_t start = 0;
  // The test is <= so the text after the last separator is still visited: "a\\b/c.xml" gives the
  // parts "a", "b" and "c.xml", and for "a/" the final pass sees an empty part and skips it.
  while (start <= text.size()) {
    size_t end = text.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view part = text.substr(start, end - start);
    start = end + 1;
    // Doubled separators and "." add nothing, so "a//./b" becomes a/b.
    if (part.empty() || part == ".") continue;
    if (part == "..") return std::nullopt;
    for (char c : part) {
      // ':' would make "C:" a drive on the systems the skins were made on.
      if (c == '\0' || c == ':' || static_cast<unsigned char>(c) < 0x20) return std::nullopt;
    }
    result /= std::string(part);
  }
  // Text such as "." or "./" has no real component and is refused.
  if (result.empty()) return std::nullopt;
  return result;
}

bool ParseXml(const std::string& buffer, pugi::xml_document& doc, std::string& error) {
  const pugi::xml_parse_result parsed =
      doc.load_buffer(buffer.data(), buffer.size(), pugi::parse_default, pugi::encoding_utf8);
  if (!parsed) {
    error = std::string("not well-formed XML (") + parsed.description() + " at offset " +
            std::to_string(parsed.offset) + ")";
    return false;
  }
  return true;
}

}  // namespace

CResourceManager& CResourceManager::GetInstance() {
  // A function-local static, built on the first call and shared by every caller.
  static CResourceManager manager;
  return manager;
}

void CResourceManager::SetResourcePath(std::filesystem::path folder) {
  folder_ = std::move(folder);
  // Names of the old skin mean nothing in the new one.
  resources_.clear();
}

std::optional<std::string> CResourceManager::ReadFile(const std::filesystem::path& file, std::string& error) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    error = "missing or not a file";
    return std::nullopt;
  }
  const std::uintmax_t size = std::filesystem::file_size(file, ec);
  // The size is checked before the buffer is allocated, so a file over kMaxFileSize is never read
  // into memory.
  if (ec || size > kMaxFileSize) {
    error = ec ? "cannot read its size" : "too large";
    return std::nullopt;
  }
  std::ifstream in(file, std::ios::binary);
  std::string content(static_cast<size_t>(size), '\0');
  if (!in || !in.read(content.data(), static_cast<std::streamsize>(content.size()))) {
    error = "cannot be read";
    return std::nullopt;
  }
  return content;
}

// Each lead byte's high bits give the sequence length, and each continuation byte adds 6 bits to
// the code point. For example, C3 A9 gives (0x03 << 6) | 0x29 = 0xE9, which is accepted; C0 80
// gives 0, below 0x80, so it is rejected as overlong.
bool CResourceManager::IsValidUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    size_t length = 0;
    uint32_t code = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      length = 2;
      code = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      length = 3;
      code = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      length = 4;
      code = c & 0x07;
    } else {
      // A stray continuation byte (0x80 to 0xBF) or a byte 0xF8 or above cannot start a sequence.
      return false;
    }
    // A sequence cut off by the end of the text is invalid.
    if (i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    static constexpr uint32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kMinimum[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

bool CResourceManager::LoadResource(std::string_view indexFile) {
  auto fail = [&](const std::string& problem) {
    halvorn::DebugPrintf("resources: %.*s: %s", static_cast<int>(indexFile.size()), indexFile.data(),
                         problem.c_str());
    return false;
  };
  const auto relative = SafeRelativePath(indexFile);
  if (folder_.empty() || !relative) return fail("not a file in the skin folder");
  std::string error;
  const auto content = ReadFile(folder_ / *relative, error);
  if (!content) return fail(error);
  pugi::xml_document doc;
  if (!ParseXml(*content, doc, error)) return fail(error);
  const pugi::xml_node root = doc.document_element();
  // Any element child of <Res> counts as an entry whatever its tag. Each entry needs a name and a
  // path inside the folder, and one bad or duplicated entry rejects the whole index.
  if (std::string_view(root.name()) != "Res") return fail("the root element is not <Res>");

  // std::less<> allows lookups by string_view, which ResolvePath relies on.
  std::map<std::string, std::filesystem::path, std::less<>> loaded;
  for (const pugi::xml_node entry : root.children()) {
    if (entry.type() != pugi::node_element) continue;
    const std::string name = entry.attribute("name").as_string();
    const std::string path = entry.attribute("path").as_string();
    if (name.empty()) return fail(std::string("<") + entry.name() + "> without a name");
    const auto safe = SafeRelativePath(path);
    if (!safe) return fail("resource " + name + ": path '" + path + "' is not inside the skin folder");
    if (!loaded.emplace(name, *safe).second) return fail("resource " + name + " is listed twice");
  }
  resources_ = std::move(loaded);
  return true;
}

// A listed resource name takes precedence over the same text read as a relative path; with no
// folder set nothing resolves.
std::optional<std::filesystem::path> CResourceManager::ResolvePath(std::string_view nameOrPath) const {
  if (folder_.empty()) return std::nullopt;
  if (auto found = resources_.find(nameOrPath); found != resources_.end()) return folder_ / found->second;
  if (auto relative = SafeRelativePath(nameOrPath)) return folder_ / *relative;
  return std::nullopt;
}

bool CResourceManager::LoadLanguage() {
  const std::string shown = languageFile_.string();
  auto fail = [&](const std::string& problem) {
    halvorn::DebugPrintf("language: %s: %s", shown.c_str(), problem.c_str());
    return false;
  };
  std::optional<std::filesystem::path> file;
  // An absolute language file is used as given, outside the skin folder. A relative one goes
  // through ResolvePath, so it may also be a resource name; an empty one fails.
  if (languageFile_.is_absolute()) {
    file = languageFile_;
  } else if (!languageFile_.empty()) {
    file = ResolvePath(shown);
  }
  if (!file) return fail("not a file in the skin folder");
  std::string error;
  const auto content = ReadFile(*file, error);
  if (!content) return fail(error);
  if (!IsValidUtf8(*content)) return fail("not UTF-8");
  pugi::xml_document doc;
  if (!ParseXml(*content, doc, error)) return fail(error);
  const pugi::xml_node root = doc.document_element();
  if (std::string_view(root.name()) != "Language") return fail("the root element is not <Language>");

  std::map<std::string, std::string, std::less<>> loaded;
  // Only <Text> children are read. A repeated id keeps the last text, whereas a repeated resource
  // name fails the load.
  for (const pugi::xml_node entry : root.children("Text")) {
    const std::string id = entry.attribute("id").as_string();
    if (id.empty()) return fail("<Text> without an id");
    // Character data and CDATA sections together make the text.
    std::string text;
    for (const pugi::xml_node part : entry.children()) {
      if (part.type() == pugi::node_pcdata || part.type() == pugi::node_cdata) text += part.value();
    }
    loaded[id] = std::move(text);
  }
  texts_ = std::move(loaded);
  return true;
}

std::optional<std::string> CResourceManager::GetText(std::string_view id,
                                                     std::string_view controlClass) const {
  // A text supplied by query_ wins over the loaded language file.
  if (query_) {
    if (auto text = query_->QueryControlText(id, controlClass)) return text;
  }
  auto found = texts_.find(id);
  if (found == texts_.end()) return std::nullopt;
  return found->second;
}

void CResourceManager::ReloadText() {
  for (CPaintManagerUI* manager : CPaintManagerUI::Managers()) {
    CControlUI* root = manager->GetRoot();
    if (!root) continue;
    bool changed = false;
    root->FindControl([&changed](CControlUI* control) {
      if (!control->GetTextId().empty()) {
        control->Invalidate();
        changed = true;
      }
      // Returning false never matches, so FindControl walks the whole tree.
      return false;  // visit every control
    });
    // A new text may have another width; controls that size to it lay out again.
    if (changed) manager->NeedUpdate();
  }
}

}  // namespace dui
