/*
 * Lists and sets what the mouse's buttons do. A button is named by its key position or by a kind
 * name. Names map to positions through the mouse's ButtonKindPositions, whose index order must
 * match kButtonNames. RunButtons builds rows from the standard layer's key list. RunButtonSet
 * checks both arguments and the profile first, then hands RunOnMouse an action for the attached
 * mouse. That action resolves the position, encodes the function against that key's default and
 * current assignment, and stores that one key.
 */
#include "cli/mouse_button_commands.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "cli/attached_mouse.h"
#include "cli/key_function_rows.h"
#include "cli/key_function_words.h"
#include "cli/setting_text.h"

namespace halvorn::cli {
namespace {

using devices::CQuenloMouseDevice;
using devices::kMouseButtonKinds;
using profiles::KeyLayer;
using profiles::KeyListEntry;

// The button kinds' names, in the order of devices::kMouseButtonKindTable.
constexpr std::array<std::string_view, kMouseButtonKinds> kButtonNames = {
    "left", "right", "middle", "forward", "back", "dpi-up", "dpi-down", "dpi-cycle", "gm", "m8", "fire",
};
// Past any key position a button table has.
constexpr unsigned kMaxPosition = 0xFF;

// The name of the button kind at a position; "-" for a position no kind has.
std::string ButtonNameAt(const CQuenloMouseDevice& mouse, size_t position) {
  // positions is indexed by button kind and holds each kind's key position, so finding a position
  // gives its kind; the first kind with that position wins.
  const devices::ButtonPositions& positions = mouse.ButtonKindPositions();
  const auto kind = std::find(positions.begin(), positions.end(), static_cast<int>(position));
  // The match's index in positions indexes kButtonNames too: a match at index 2 gives "middle".
  return kind == positions.end() ? "-" : std::string(kButtonNames[static_cast<size_t>(kind - positions.begin())]);
}

// Button N: a key position, or a kind's name (its position is the mouse's).
struct ButtonArgument {
  std::optional<size_t> position = std::nullopt;
  std::optional<size_t> kind = std::nullopt;
};

std::optional<ButtonArgument> ParseButton(const std::string& text, std::string* problem) {
  // The message lists every name, comma-separated, in kButtonNames order.
  const std::string range = "N must be a key position or a button name (" + [] {
    std::string names;
    for (std::string_view name : kButtonNames) names += (names.empty() ? "" : ", ") + std::string(name);
    return names;
  }() + ")";
  // A leading digit makes the text a position, bounded by kMaxPosition; a rejected number gets the
  // range message as its problem.
  if (!text.empty() && std::isdigit(static_cast<unsigned char>(text[0]))) {
    const std::optional<unsigned> position = ParseDecimal(text, kMaxPosition);
    if (!position) *problem = range;
    // Exactly one of position and kind is set in the result.
    return position ? std::optional(ButtonArgument{.position = *position}) : std::nullopt;
  }
  // A name must match exactly, letter case included.
  const auto name = std::find(kButtonNames.begin(), kButtonNames.end(), text);
  if (name == kButtonNames.end()) {
    *problem = "no button is named \"" + text + "\": " + range;
    return std::nullopt;
  }
  return ButtonArgument{.kind = static_cast<size_t>(name - kButtonNames.begin())};
}

std::string ButtonLabel(const CQuenloMouseDevice& mouse, size_t position) {
  const std::string name = ButtonNameAt(mouse, position);
  // For example "key position 3 (middle)", or "key position 40" where no kind sits there.
  return "key position " + std::to_string(position) + (name == "-" ? "" : " (" + name + ")");
}

}  // namespace

std::vector<std::string> MouseButtonNames() { return {kButtonNames.begin(), kButtonNames.end()}; }

int RunButtons(const Invocation& invocation, std::ostream& out, std::ostream& err) {
  return PrintFromMouse(
      invocation,
      [](CQuenloMouseDevice& mouse) {
        // The name callback always gives a value, "-" for a position no kind has.
        return KeyFunctionRows(mouse.KeyLayerList(KeyLayer::kStandard), mouse.MacroList(), "button",
                               [&](size_t position) { return std::optional(ButtonNameAt(mouse, position)); });
      },
      [](const Json::Value& rows, std::ostream& text) { PrintKeyFunctionRows(rows, "button", text); }, out, err);
}

int RunButtonSet(const Invocation& invocation, std::ostream&, std::ostream& err) {
  return RunOnMouse(
      invocation,
      [&](CQuenloMouseDevice& mouse, MouseAction* action) {
        std::string problem;
        const std::optional<ButtonArgument> button = ParseButton(invocation.arguments[0], &problem);
        // Problems found here are returned before any action is set, so nothing is written to the
        // mouse.
        if (!button) return problem;
        const std::optional<profiles::KeyFunction> function =
            ParseKeyFunction(invocation.arguments[1], mouse.MacroList(), &problem);
        if (!function) return problem;
        // The profile's key list says which positions are buttons; a
        // position is checked before anything reaches the mouse.
        if (!mouse.LoadProfile()) return std::string("the mouse's profile could not be loaded from the data folder");
        // Only numeric positions can be checked now; a named button's position comes from the
        // attached mouse and is checked inside the action.
        if (button->position && !mouse.IsAssignableKey(KeyLayer::kStandard, static_cast<int>(*button->position))) {
          return "key position " + std::to_string(*button->position) + " is no button of the mouse";
        }
        *action = [&, button = *button, function = *function](CQuenloMouseDevice& attached) {
          // A name's position is the one the mouse's button table gives.
          size_t position = button.position.value_or(0);
          // A kind whose table entry is kNoButtonPosition exits 2. A resolved position missing
          // from the profile's key list exits 1.
          if (button.kind) {
            const int found = attached.ButtonKindPositions()[*button.kind];
            if (found == devices::kNoButtonPosition) {
              err << invocation.Label() << "the mouse has no " << kButtonNames[*button.kind] << " button\n";
              return 2;
            }
            position = static_cast<size_t>(found);
          }
          // The key is looked up in the attached mouse's standard layer by position, not by index.
          const std::vector<KeyListEntry>& keys = attached.KeyLayerList(KeyLayer::kStandard);
          const auto key = std::find_if(keys.begin(), keys.end(),
                                        [&](const KeyListEntry& entry) { return entry.position == position; });
          if (key == keys.end()) {
            err << invocation.Label() << "the profile has no " << ButtonLabel(attached, position) << "\n";
            return 1;
          }
          // The position narrows to uint16_t; a parsed position is at most 255.
          const devices::KeyAssignmentChange change{static_cast<uint16_t>(position),
                                                    profiles::Encode(function, DefaultOf(*key), AssignmentOf(*key))};
          // A one-element span, so only this key's assignment changes.
          const devices::KeySaveOutcome outcome =
              attached.StoreKeyAssignments(KeyLayer::kStandard, std::span(&change, 1));
          // ReportKeySave's result becomes the command's exit code and reports the save against
          // the profile's path.
          return ReportKeySave(invocation.Label(), outcome, kMouseKind, attached.Profile().GetProfilePath(), err);
        };
        // An empty problem tells RunOnMouse the action is ready to run.
        return std::string();
      },
      err);
}

}  // namespace halvorn::cli
