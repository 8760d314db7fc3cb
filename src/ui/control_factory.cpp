/*
 * Maps the tag names of layout files to functions that allocate controls. One static instance is
 * filled from the built-in table on first use, keyed by the lower-cased tag, so "button" and
 * "BUTTON" find the same creator. RegistControl adds or replaces an entry, and CreateControl looks
 * one up and calls it. A mutex guards the map, but each creator runs outside it.
 */
#include "ui/control_factory.h"

#include <cctype>
#include <utility>

#include "ui/container.h"
#include "ui/control.h"

#include "ui/button.h"
#include "ui/color_palette.h"
#include "ui/combo.h"
#include "ui/edit.h"
#include "ui/label.h"
#include "ui/list.h"
#include "ui/option.h"
#include "ui/progress.h"
#include "ui/rich_edit.h"
#include "ui/slider.h"

namespace dui {
namespace {

// One row of the built-in table: a tag as layouts write it, and a plain function that allocates
// that class.
struct BuiltIn {
  const char* tag;
  CControlUI* (*create)();
};

// Turns each control class into a function pointer for the table; the caller owns the new control.
template <typename T>
CControlUI* Make() {
  return new T();
}

constexpr BuiltIn kBuiltIns[] = {
    {"Control", &Make<CControlUI>},
    {"Container", &Make<CContainerUI>},
    {"HorizontalLayout", &Make<CHorizontalLayoutUI>},
    {"VerticalLayout", &Make<CVerticalLayoutUI>},
    {"TabLayout", &Make<CTabLayoutUI>},
    {"Label", &Make<CLabelUI>},
    {"Button", &Make<CButtonUI>},
    {"Option", &Make<COptionUI>},
    {"Edit", &Make<CEditUI>},
    {"RichEdit", &Make<CRichEditUI>},
    {"Combo", &Make<CComboUI>},
    {"List", &Make<CListUI>},
    {"ListLabelElement", &Make<CListLabelElementUI>},
    {"ListContainerElement", &Make<CListContainerElementUI>},
    {"Slider", &Make<CSliderUI>},
    {"Progress", &Make<CProgressUI>},
    {"ColorPalette", &Make<CColorPaletteUI>},
};

}  // namespace

CControlFactory& CControlFactory::GetInstance() {
  // A function-local static is built once, on the first call, and C++ makes that first
  // initialisation thread-safe.
  static CControlFactory factory;
  return factory;
}

CControlFactory::CControlFactory() {
  // Built-in tags go through Key, the same folding that lookups use, so the case written in the
  // table does not matter.
  for (const BuiltIn& entry : kBuiltIns) creators_[Key(entry.tag)] = entry.create;
}

std::string CControlFactory::Key(std::string_view tag) {
  std::string key(tag);
  // The cast to unsigned char keeps tolower's argument in its defined range for bytes above 127.
  for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return key;
}

bool CControlFactory::RegistControl(std::string_view tag, Creator creator) {
  if (tag.empty() || !creator) return false;
  std::lock_guard lock(mutex_);
  creators_[Key(tag)] = std::move(creator);
  return true;
}

CControlUI* CControlFactory::CreateControl(std::string_view tag) const {
  Creator creator;
  {
    std::lock_guard lock(mutex_);
    auto found = creators_.find(Key(tag));
    if (found == creators_.end()) return nullptr;
    // Copies the std::function so that the lock can be released before it is called.
    creator = found->second;
  }
  // Called outside the lock so a creator may itself use the factory.
  return creator();
}

}  // namespace dui
