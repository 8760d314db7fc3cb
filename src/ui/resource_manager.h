// Where layouts, images and texts come from: the skin folder with its
// "res.xml" index, and the language files that map text ids to texts.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace dui {

class CControlUI;

// Lets a window supply a control's text itself (a text the language file
// lacks, or one made at run time); consulted before the language.
class IQueryControlText {
 public:
  virtual ~IQueryControlText() = default;
  virtual std::optional<std::string> QueryControlText(std::string_view textId,
                                                      std::string_view controlClass) = 0;
};

class CResourceManager {
 public:
  static CResourceManager& GetInstance();

  // The skin folder; relative resource paths resolve under it. A new folder
  // forgets the old index.
  void SetResourcePath(std::filesystem::path folder);
  const std::filesystem::path& GetResourcePath() const { return folder_; }
  // Reads the index ("res.xml" in the skin folder): resource names such as
  // "XML_MAIN" mapped to files. False when it is missing or malformed; the
  // old index stays then. Format:
  //   <Res>
  //     <Layout name="XML_MAIN" path="main.xml"/>
  //     <Image name="IMG_LOGO" path="images\logo.png"/>
  //   </Res>
  // Any element name may stand for the kind; every entry needs a unique
  // name and a relative path that stays inside the skin folder.
  bool LoadResource(std::string_view indexFile = "res.xml");
  // A resource name or a relative path (with '\\' or '/') as a file under
  // the skin folder; nothing when the name is unknown or the path leaves it.
  std::optional<std::filesystem::path> ResolvePath(std::string_view nameOrPath) const;

  // The language file in use (an XML file of text ids and texts, relative
  // to the skin folder or absolute). SetLanguage names it; LoadLanguage
  // reads it; false when it cannot be read (the old texts stay). Format,
  // in UTF-8:
  //   <Language>
  //     <Text id="message_text_1">Connect the device</Text>
  //   </Language>
  // Every Text needs a non-empty id; a repeated id keeps its last text.
  void SetLanguage(std::filesystem::path file) { languageFile_ = std::move(file); }
  const std::filesystem::path& GetLanguage() const { return languageFile_; }
  bool LoadLanguage();
  // The text of an id in the current language, or the query interface's.
  std::optional<std::string> GetText(std::string_view id, std::string_view controlClass = {}) const;
  void SetTextQueryInterface(IQueryControlText* query) { query_ = query; }
  IQueryControlText* GetTextQueryInterface() const { return query_; }
  // Every window repaints the texts of its controls that carry text ids.
  void ReloadText();

  // Reads a whole layout, index or language file; nothing (and a reason)
  // when it is missing, unreadable or larger than any such file should be.
  static std::optional<std::string> ReadFile(const std::filesystem::path& file, std::string& error);
  static bool IsValidUtf8(std::string_view text);

 private:
  std::filesystem::path folder_;
  std::filesystem::path languageFile_;
  std::map<std::string, std::filesystem::path, std::less<>> resources_;
  std::map<std::string, std::string, std::less<>> texts_;
  IQueryControlText* query_ = nullptr;
};

}  // namespace dui
