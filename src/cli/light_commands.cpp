/*
 * Routes the lighting commands and get, which the keyboard and the mouse share, to one device's
 * implementation. Each public entry point passes RunOnChosenKind two lambdas. One calls the
 * keyboard's version and one calls the mouse's. Light commands also carry the parser for their
 * argument. RunOnChosenKind asks ChosenDeviceKind which kind to use and calls only the matching
 * lambda. The lambdas capture by reference, so the streams and invocation stay with the caller.
 */
#include "cli/light_commands.h"

#include <optional>
#include <string>

#include "cli/attached_mouse.h"
#include "cli/device_selection.h"
#include "cli/keyboard_commands.h"
#include "cli/light_arguments.h"
#include "cli/mouse_commands.h"

namespace halvorn::cli {
namespace {

// The keyboard's command or the mouse's, as the chosen kind says; exit 1
// when no device of the command's kinds is attached.
template <typename OnKeyboard, typename OnMouse>
int RunOnChosenKind(const Invocation& invocation, std::ostream& err, OnKeyboard onKeyboard, OnMouse onMouse) {
  // ChosenDeviceKind explains here why it found no kind; the message is printed with the program
  // prefix, not the invocation label.
  std::string error;
  const std::optional<std::string> kind = ChosenDeviceKind(invocation, &error);
  if (!kind) {
    err << "halvornctl: " << error << "\n";
    return 1;
  }
  // Any kind other than the mouse's runs the keyboard's command.
  return *kind == kMouseKind ? onMouse() : onKeyboard();
}

// The parser decides which light setting the argument edits; the same parser goes to whichever
// device runs.
int RunLight(const Invocation& invocation, LightArgumentParser parse, std::ostream& out, std::ostream& err) {
  return RunOnChosenKind(
      invocation, err, [&] { return RunKeyboardLight(invocation, parse, out, err); },
      [&] { return RunMouseLight(invocation, parse, out, err); });
}

}  // namespace

int RunEffect(const Invocation& invocation, std::ostream& out, std::ostream& err) {
  return RunLight(invocation, ParseEffectArgument, out, err);
}

int RunBrightness(const Invocation& invocation, std::ostream& out, std::ostream& err) {
  return RunLight(invocation, ParseBrightnessArgument, out, err);
}

int RunSpeed(const Invocation& invocation, std::ostream& out, std::ostream& err) {
  return RunLight(invocation, ParseSpeedArgument, out, err);
}

int RunColour(const Invocation& invocation, std::ostream& out, std::ostream& err) {
  return RunLight(invocation, ParseColourArgument, out, err);
}

int RunGet(const Invocation& invocation, std::ostream& out, std::ostream& err) {
  return RunOnChosenKind(
      invocation, err, [&] { return RunKeyboardGet(invocation, out, err); },
      [&] { return RunMouseGet(invocation, out, err); });
}

}  // namespace halvorn::cli
