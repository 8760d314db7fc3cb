/*
 * Turns an XML layout, either a file that the resource manager resolves or literal XML text, into
 * a tree of controls. Create clears the builder's window info, fonts and per-class defaults. A
 * Build object then parses the source, reads the <Window> attributes and its <Font> and <Default>
 * declarations, and builds controls depth-first. Each finished control goes to a sink that either
 * collects the single root or adds it to its parent container. <Include> elements load further
 * files through the same path and are tracked on a stack of canonical paths to catch cycles. A
 * failure records a located message as the last error and unwinds, and unique_ptr destroys any
 * partial tree.
 */
#include "ui/dialog_builder.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <memory>

#include "platform/debug_output.h"
#include "ui/container.h"
#include "ui/control.h"
#include "ui/control_factory.h"
#include "ui/paint_manager.h"
#include "ui/resource_manager.h"

namespace dui {
namespace {

// Controls compare attribute names in lower case; layouts may write any case.
std::string LowerCase(std::string_view text) {
  // Copies the text and folds ASCII letters one byte at a time; the unsigned char cast keeps
  // tolower's argument in range.
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// Real layouts nest a dozen levels and include two or three files deep;
// the limits only keep hostile files from exhausting the stack.
constexpr int kMaxDepth = 200;
// Compared with the size of includes_, which also holds the top layout when it is a file: a file
// then allows seven nested includes, and XML text allows eight.
constexpr int kMaxIncludeDepth = 8;
// Sizes are layout values (within kMaxLayoutLength); a window's are not negative.
bool InWindowRange(CDuiSize size) { return size.cx >= 0 && size.cy >= 0; }

// Folds <Default> class names, so that GetDefaultAttributes can match a tag written in any case.
std::string Lower(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return result;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A string whose first non-blank character is '<' is treated as XML text; anything else, an empty
// or all-blank string included, is treated as a path.
bool IsXmlText(std::string_view layout) {
  const size_t first = layout.find_first_not_of(" \t\r\n");
  return first != std::string_view::npos && layout[first] == '<';
}

// A value as quoted in a debug line: long values are cut, so one bad
// attribute cannot flood the log.
std::string Quoted(std::string_view value) {
  // A 100-character value prints its first 60 characters followed by "...".
  constexpr size_t kShown = 60;
  if (value.size() <= kShown) return "\"" + std::string(value) + "\"";
  return "\"" + std::string(value.substr(0, kShown)) + "...\"";
}

// Cycles are detected on these keys, so two spellings of the same file compare equal; when
// canonicalisation fails, the path is used as given.
std::filesystem::path CycleKey(const std::filesystem::path& file) {
  std::error_code ec;
  std::filesystem::path canonical = std::filesystem::weakly_canonical(file, ec);
  return ec ? file : canonical;
}

}  // namespace

// One parsed file (or the XML text given to Create).
struct CDialogBuilder::Source {
  std::string name;                  // as shown in debug lines
  std::filesystem::path file;        // empty for an XML text
  // Kept beside doc so that LineOf can count newlines up to the byte offsets pugixml reports.
  std::string buffer;
  pugi::xml_document doc;

  int LineOf(ptrdiff_t offset) const {
    if (offset < 0 || static_cast<size_t>(offset) > buffer.size()) return 0;
    return 1 + static_cast<int>(std::count(buffer.begin(), buffer.begin() + offset, '\n'));
  }
};

// The state of one Create call.
class CDialogBuilder::Build {
 public:
  // callback may be null; Create then uses the factory alone.
  Build(CDialogBuilder& builder, IDialogBuilderCallback* callback) : builder_(builder), callback_(callback) {}

  // Reads and parses a source; the root must be <Window> for the top file.
  bool Load(Source& source, std::string_view layout) {
    // Failures here carry no node, since nothing has been parsed yet.
    if (IsXmlText(layout)) {
      source.name = "<layout text>";
      source.buffer.assign(layout);
    } else {
      source.name.assign(layout);
      const auto file = CResourceManager::GetInstance().ResolvePath(layout);
      if (!file) return Fail(source, {}, "not a resource name or a path inside the skin folder");
      source.file = *file;
      std::string error;
      auto content = CResourceManager::ReadFile(*file, error);
      if (!content) return Fail(source, {}, error);
      source.buffer = std::move(*content);
    }
    // UTF-8 is checked first, and the parser is told the encoding, so it does not guess one from
    // the content.
    if (!CResourceManager::IsValidUtf8(source.buffer)) return Fail(source, {}, "not UTF-8");
    const pugi::xml_parse_result parsed = source.doc.load_buffer(
        source.buffer.data(), source.buffer.size(), pugi::parse_default, pugi::encoding_utf8);
    // parsed.offset is where parsing stopped, and LineOf turns it into the line shown in the
    // message.
    if (!parsed) {
      return Fail(source, {}, std::string("not well-formed XML: ") + parsed.description() + " (line " +
                                  std::to_string(source.LineOf(parsed.offset)) + ")");
    }
    // Only element nodes count, so comments or a declaration beside the root are allowed, but
    // exactly one element must stand at the top.
    int roots = 0;
    for (const pugi::xml_node node : source.doc.children()) roots += node.type() == pugi::node_element;
    if (roots != 1) return Fail(source, {}, "not well-formed XML: there must be one root element");
    return true;
  }

  std::unique_ptr<CControlUI> BuildWindow(Source& source) {
    const pugi::xml_node window = source.doc.document_element();
    if (std::string_view(window.name()) != "Window") {
      Fail(source, window, "the root element must be <Window>");
      return nullptr;
    }
    // The window attributes and declarations are read before any control, so every <Default>
    // applies to all controls, wherever it is written.
    if (!ReadWindowAttributes(source, window) || !ReadDeclarations(source, window)) return nullptr;
    // Only a file is pushed, so that including it again from within counts as a cycle; XML text
    // has no path to compare.
    if (!source.file.empty()) includes_.push_back(CycleKey(source.file));
    std::vector<std::unique_ptr<CControlUI>> roots;
    // The top level must yield one control, so this sink only collects; the count is checked after
    // everything, included files too, has been built.
    auto collect = [&roots](std::unique_ptr<CControlUI> control) {
      roots.push_back(std::move(control));
      return true;
    };
    if (!BuildChildren(source, window, collect, 0)) return nullptr;
    if (roots.size() != 1) {
      Fail(source, window, "must hold exactly one root control, not " + std::to_string(roots.size()));
      return nullptr;
    }
    return std::move(roots.front());
  }

 private:
  using Sink = std::function<bool(std::unique_ptr<CControlUI>)>;

  bool Fail(const Source& source, const pugi::xml_node& node, const std::string& problem) {
    std::string where = source.name;
    if (node) {
      const int line = source.LineOf(node.offset_debug());
      if (line > 0) where += ":" + std::to_string(line);
      where += ": <" + std::string(node.name());
      if (const char* name = node.attribute("name").as_string(); *name) where += std::string(" name=\"") + name + "\"";
      where += ">";
    }
    builder_.lastError_ = where + ": " + problem;
    halvorn::DebugPrintf("dialog builder: %s", builder_.lastError_.c_str());
    return false;
  }

  // Recognised names are parsed and checked; every attribute, known or not, is also kept in
  // document order for GetWindowAttribute.
  bool ReadWindowAttributes(const Source& source, const pugi::xml_node& window) {
    TWindowInfo& info = builder_.window_;
    for (const pugi::xml_attribute attribute : window.attributes()) {
      const std::string_view name = attribute.name();
      const std::string_view value = attribute.value();
      bool ok = true;
      int height = 0;
      if (IEquals(name, "size")) {
        ok = ParseAttributeSize(value, info.size) && InWindowRange(info.size);
      } else if (IEquals(name, "caption")) {
        // A single length is a caption height: caption="32" becomes the rectangle 0,0,0,32. Any
        // other value must parse as a full l,t,r,b rectangle.
        if (ParseAttributeLength(value, height)) {
          info.caption = {0, 0, 0, height};
        } else {
          ok = ParseAttributeRect(value, info.caption);
        }
        ok = ok && info.caption.bottom >= 0;
      } else if (IEquals(name, "mininfo")) {
        ok = ParseAttributeSize(value, info.minSize) && InWindowRange(info.minSize);
      } else if (IEquals(name, "maxinfo")) {
        ok = ParseAttributeSize(value, info.maxSize) && InWindowRange(info.maxSize);
      } else if (IEquals(name, "sizebox")) {
        ok = ParseAttributeRect(value, info.sizeBox);
      } else if (IEquals(name, "roundcorner")) {
        ok = ParseAttributeSize(value, info.roundCorner);
      }
      if (!ok) return Fail(source, window, "malformed " + std::string(name) + "=" + Quoted(value));
      info.attributes.emplace_back(name, value);
    }
    return true;
  }

  // <Font> and <Default> first, so that they hold wherever they are written.
  bool ReadDeclarations(const Source& source, const pugi::xml_node& window) {
    // Only direct children of <Window> are read here; BuildChildren skips these tags at this level
    // and refuses them deeper down.
    for (const pugi::xml_node node : window.children()) {
      if (node.type() != pugi::node_element) continue;
      const std::string_view tag = node.name();
      if (tag == "Font") {
        if (!ReadFont(source, node)) return false;
      } else if (tag == "Default") {
        const std::string name = node.attribute("name").as_string();
        const auto list = CDialogBuilder::ParseAttributeList(node.attribute("value").as_string());
        if (name.empty() || !list) return Fail(source, node, "needs a class name and a value like a=\"1\" b=\"2\"");
        auto& defaults = builder_.defaults_;
        // A repeated class replaces the earlier list as a whole; the two lists are not merged.
        const std::string key = Lower(name);
        auto found = std::find_if(defaults.begin(), defaults.end(), [&](const auto& d) { return d.first == key; });
        if (found != defaults.end()) {
          found->second = *list;
        } else {
          defaults.emplace_back(key, *list);
        }
      }
    }
    return true;
  }

  // Unlike the window, a font refuses unknown attribute names; it needs a name, and its size must
  // lie in 1..400.
  bool ReadFont(const Source& source, const pugi::xml_node& node) {
    TFontInfo font;
    for (const pugi::xml_attribute attribute : node.attributes()) {
      const std::string_view name = attribute.name();
      const std::string_view value = attribute.value();
      bool ok = true;
      if (name == "id") {
        ok = ParseAttributeInt(value, font.id) && font.id >= 0;
      } else if (name == "name") {
        font.name.assign(value);
        ok = !font.name.empty();
      } else if (name == "size") {
        ok = ParseAttributeInt(value, font.size) && font.size > 0 && font.size <= 400;
      } else if (name == "bold") {
        ok = ParseAttributeBool(value, font.bold);
      } else if (name == "underline") {
        ok = ParseAttributeBool(value, font.underline);
      } else if (name == "italic") {
        ok = ParseAttributeBool(value, font.italic);
      } else if (name == "default") {
        ok = ParseAttributeBool(value, font.isDefault);
      } else {
        return Fail(source, node, "unknown attribute " + std::string(name));
      }
      if (!ok) return Fail(source, node, "malformed " + std::string(name) + "=" + Quoted(value));
    }
    if (font.name.empty()) return Fail(source, node, "needs a name");
    auto& fonts = builder_.fonts_;
    // A later font of the same id replaces the earlier one.
    std::erase_if(fonts, [&](const TFontInfo& f) { return f.id == font.id; });
    fonts.push_back(std::move(font));
    return true;
  }

  // Builds every control element under node and hands each to sink.
  bool BuildChildren(const Source& source, const pugi::xml_node& node, const Sink& sink, int depth) {
    // Text and comment nodes are skipped. Each control is built with its whole subtree before sink
    // takes it, so a failure deep inside discards that subtree through its unique_ptr.
    for (const pugi::xml_node child : node.children()) {
      if (child.type() != pugi::node_element) continue;
      const std::string_view tag = child.name();
      if (tag == "Font" || tag == "Default") {
        if (std::string_view(node.name()) != "Window") return Fail(source, child, "belongs directly in <Window>");
        continue;
      }
      if (tag == "Include") {
        // The same sink and depth are passed, so included controls become siblings of the
        // <Include>'s neighbours.
        if (!Include(source, child, sink, depth)) return false;
        continue;
      }
      // Depth grows by one for each level of controls; an <Include> adds none.
      auto control = BuildControl(source, child, depth + 1);
      if (!control) return false;
      // When the sink refuses, the control it received is destroyed together with its parameter.
      if (!sink(std::move(control))) return Fail(source, child, "cannot be added to its parent");
    }
    return true;
  }

  bool Include(const Source& source, const pugi::xml_node& node, const Sink& sink, int depth) {
    const std::string_view name = node.attribute("source").as_string();
    for (const pugi::xml_attribute attribute : node.attributes()) {
      if (std::string_view(attribute.name()) != "source") {
        return Fail(source, node, "unknown attribute " + std::string(attribute.name()));
      }
    }
    // Only a file may be included: Load would parse a value beginning with '<' as XML text, so
    // such a value is refused here.
    if (name.empty() || IsXmlText(name)) return Fail(source, node, "needs source=\"a layout file\"");
    if (includes_.size() >= kMaxIncludeDepth) return Fail(source, node, "includes nest too deeply");
    Source included;
    if (!Load(included, name)) return FailInclude(source, node, name);
    // The cycle check waits until after Load, because only Load resolves the name to a path;
    // included.file is set, since text was refused above.
    const std::filesystem::path key = CycleKey(included.file);
    if (std::find(includes_.begin(), includes_.end(), key) != includes_.end()) {
      return Fail(source, node, "include cycle through " + std::string(name));
    }
    // The key stays on the stack only while this file is built, so the same file may be included
    // twice side by side but not within itself.
    includes_.push_back(key);
    const pugi::xml_node root = included.doc.document_element();
    bool ok = false;
    if (std::string_view(root.name()) == "Window") {
      // An included window lends its declarations and controls, not its window attributes.
      ok = ReadDeclarations(included, root) && BuildChildren(included, root, sink, depth);
    } else {
      // A file may also hold a single control.
      auto control = BuildControl(included, root, depth + 1);
      // Fail returns false, so ok is false both when building fails and when a refusal has been
      // recorded.
      ok = control && (sink(std::move(control)) || Fail(included, root, "cannot be added to its parent"));
    }
    includes_.pop_back();
    // Nested failures wrap one another, e.g. "cannot include a.xml (b.xml: ...: cannot include
    // c.xml (...))".
    return ok || FailInclude(source, node, name);
  }

  // Keeps the included file's own reason in the last error.
  bool FailInclude(const Source& source, const pugi::xml_node& node, std::string_view name) {
    return Fail(source, node, "cannot include " + std::string(name) + " (" + builder_.lastError_ + ")");
  }

  // The callback comes first, so the application can supply or replace the class of any tag; if it
  // returns null, the factory is used.
  CControlUI* Create(std::string_view tag) {
    if (callback_) {
      if (CControlUI* control = callback_->CreateControl(tag)) return control;
    }
    return CControlFactory::GetInstance().CreateControl(tag);
  }

  std::unique_ptr<CControlUI> BuildControl(const Source& source, const pugi::xml_node& node, int depth) {
    const std::string_view tag = node.name();
    if (depth > kMaxDepth) {
      Fail(source, node, "nested too deeply");
      return nullptr;
    }
    if (tag == "Window" || tag == "Include" || tag == "Font" || tag == "Default") {
      Fail(source, node, "is not a control");
      return nullptr;
    }
    CControlUI* made = Create(tag);
    if (!made) {
      Fail(source, node, "unknown tag");
      return nullptr;
    }
    if (made->GetParent()) {
      // Not ours to destroy: it already lives in a tree.
      Fail(source, node, "the callback gave a control that already has a parent");
      return nullptr;
    }
    // From here the unique_ptr owns the control, so every early return below deletes it.
    std::unique_ptr<CControlUI> control(made);

    // Defaults are applied before the element's own attributes, so the element's values override
    // those of its class.
    if (const TAttributeList* defaults = builder_.GetDefaultAttributes(tag)) {
      for (const auto& [name, value] : *defaults) {
        // SetAttribute expects lower-case names, so each name is lowered, whatever case the layout
        // wrote.
        if (!control->SetAttribute(LowerCase(name), value)) {
          Fail(source, node, "default attribute " + name + "=" + Quoted(value) + " is unknown or malformed");
          return nullptr;
        }
      }
    }
    for (const pugi::xml_attribute attribute : node.attributes()) {
      if (!control->SetAttribute(LowerCase(attribute.name()), attribute.value())) {
        Fail(source, node, std::string("attribute ") + attribute.name() + "=" + Quoted(attribute.value()) +
                               " is unknown or malformed");
        return nullptr;
      }
    }

    // Only element children count, so whitespace between tags does not require a container.
    bool hasChildren = false;
    for (const pugi::xml_node child : node.children()) hasChildren = hasChildren || child.type() == pugi::node_element;
    if (hasChildren) {
      auto* container = dynamic_cast<CContainerUI*>(control.get());
      if (!container) {
        Fail(source, node, "holds children but is not a container");
        return nullptr;
      }
      // Add takes a raw pointer, and release follows only a successful Add, so a refused child is
      // still destroyed.
      auto add = [container](std::unique_ptr<CControlUI> child) {
        if (!container->Add(child.get())) return false;
        child.release();  // the container owns it now
        return true;
      };
      // The same depth is passed on, because BuildChildren adds one for each child it builds.
      if (!BuildChildren(source, node, add, depth)) return nullptr;
    }
    return control;
  }

  CDialogBuilder& builder_;
  IDialogBuilderCallback* callback_;
  std::vector<std::filesystem::path> includes_;  // files being built, for cycles
};

// Clears what a previous Create left behind; lastError_ is handled by the caller.
void CDialogBuilder::Reset() {
  window_ = {};
  fonts_.clear();
  defaults_.clear();
}

CControlUI* CDialogBuilder::Create(std::string_view layout, IDialogBuilderCallback* callback,
                                   CPaintManagerUI* manager, CControlUI* parent) {
  Reset();
  lastError_.clear();
  Build build(*this, callback);
  Source source;
  std::unique_ptr<CControlUI> root;
  if (build.Load(source, layout)) root = build.BuildWindow(source);
  // dynamic_cast of null gives null, so without a parent both checks below are skipped.
  auto* container = dynamic_cast<CContainerUI*>(parent);
  if (root && parent && !container) {
    lastError_ = source.name + ": the parent to build into is not a container";
    halvorn::DebugPrintf("dialog builder: %s", lastError_.c_str());
    root.reset();
  }
  if (root && container) {
    if (!container->Add(root.get())) {
      lastError_ = source.name + ": cannot add the root to the parent";
      halvorn::DebugPrintf("dialog builder: %s", lastError_.c_str());
      root.reset();
    }
  }
  // On any failure the fonts and defaults are cleared as well, so the getters show no half-read
  // layout.
  if (!root) {
    Reset();
    return nullptr;
  }
  // The layout's size is applied only when the manager has no client size yet and the layout gave
  // one; it is scaled by the manager's DPI, since layout sizes are written at 96 DPI.
  if (manager && manager->GetClientSize() == CDuiSize{} && window_.size != CDuiSize{}) {
    manager->SetClientSize(manager->GetDPI().Scale(window_.size));
  }
  // The caller receives the root, and when it was added to a parent, the container holds it as
  // well.
  return root.release();
}

// Names compare without case, and the first match in document order wins.
std::optional<std::string> CDialogBuilder::GetWindowAttribute(std::string_view name) const {
  for (const auto& [key, value] : window_.attributes) {
    if (IEquals(key, name)) return value;
  }
  return std::nullopt;
}

// ReadFont removes any earlier font of the same id, so at most one matches.
const TFontInfo* CDialogBuilder::GetFont(int id) const {
  for (const TFontInfo& font : fonts_) {
    if (font.id == id) return &font;
  }
  return nullptr;
}

// The first font marked default wins; a redefined font moves to the end of fonts_, so the order is
// that of each id's last definition.
const TFontInfo* CDialogBuilder::GetDefaultFont() const {
  for (const TFontInfo& font : fonts_) {
    if (font.isDefault) return &font;
  }
  return nullptr;
}

const TAttributeList* CDialogBuilder::GetDefaultAttributes(std::string_view tag) const {
  const std::string key = Lower(tag);
  for (const auto& [name, list] : defaults_) {
    if (name == key) return &list;
  }
  return nullptr;
}

// Parses text like a="1" b='2'. A name runs up to a blank, '=' or a quote, and blanks may surround
// '='. The value ends at the next matching quote, with no escapes. Example: ` a = "x y" b='z' `
// gives (a, "x y") and (b, "z"). Empty text gives an empty list, and any malformed pair makes the
// whole result nullopt.
std::optional<TAttributeList> CDialogBuilder::ParseAttributeList(std::string_view text) {
  TAttributeList list;
  size_t i = 0;
  auto skipSpace = [&] {
    while (i < text.size() && IsSpace(text[i])) ++i;
  };
  for (;;) {
    skipSpace();
    if (i == text.size()) return list;
    const size_t nameStart = i;
    while (i < text.size() && !IsSpace(text[i]) && text[i] != '=' && text[i] != '"' && text[i] != '\'') ++i;
    if (i == nameStart) return std::nullopt;
    std::string name(text.substr(nameStart, i - nameStart));
    skipSpace();
    if (i == text.size() || text[i] != '=') return std::nullopt;
    ++i;
    skipSpace();
    if (i == text.size() || (text[i] != '"' && text[i] != '\'')) return std::nullopt;
    // Either quote may open a value, and only the same quote closes it, so "it's" may be written
    // inside double quotes.
    const char quote = text[i++];
    const size_t end = text.find(quote, i);
    if (end == std::string_view::npos) return std::nullopt;
    list.emplace_back(std::move(name), std::string(text.substr(i, end - i)));
    i = end + 1;
  }
}

}  // namespace dui
