/*
 * Builds the mouse's device object and takes every mouse command along one path: loaded, its
 * arguments read into an action, attached, the action run. PrintFromMouse is RunOnMouse with a
 * parser that never fails and an action that prints, and ReportMouseWrite is ReportSettingsWrite
 * with the mouse's kind and profile path.
 */
#include "cli/attached_mouse.h"

#include <string>

#include "cli/json_output.h"
#include "transport/device_commands.h"

namespace halvorn::cli {
namespace {

using devices::CQuenloMouseDevice;

// The mouse's row of the product table and the buttons of its page.
constexpr int kMouseModelIndex = 0;
constexpr int kMouseKeyButtons = 15;

}  // namespace

std::unique_ptr<CQuenloMouseDevice> LoadMouse(std::ostream& err) {
  auto mouse = std::make_unique<CQuenloMouseDevice>();
  mouse->SetFolderName(std::string(kMouseKind));
  mouse->SetModelIndex(kMouseModelIndex);
  mouse->SetKeyCount(kMouseKeyButtons);
  // The LED count comes from the mouse's own constant, while the key count is the buttons of its
  // page.
  mouse->SetLedCount(devices::kMouseLeds);
  mouse->LoadNameLists();
  return HasDefaultData(*mouse, mouse->LightNames(), err) ? std::move(mouse) : nullptr;
}

int RunOnMouse(const Invocation& invocation, const MouseArgumentParser& parse, std::ostream& err) {
  const std::string label = invocation.Label();
  const std::unique_ptr<CQuenloMouseDevice> mouse = LoadMouse(err);
  // LoadMouse has already said on err what is missing.
  if (!mouse) return 1;
  MouseAction action;
  if (const std::string problem = parse(*mouse, &action); !problem.empty()) {
    err << label << problem << "\n";
    // Bad arguments exit with 2, apart from the 1 of device failures, and the mouse has not been
    // attached yet.
    return 2;
  }
  // A nonzero status from attaching is returned as it is, so the action never runs on a mouse that
  // did not attach.
  if (const int status = AttachMouse(*mouse, label, err); status != 0) return status;
  return action(*mouse);
}

int PrintFromMouse(const Invocation& invocation, const std::function<Json::Value(CQuenloMouseDevice&)>& data,
                   const std::function<void(const Json::Value&, std::ostream&)>& text, std::ostream& out,
                   std::ostream& err) {
  // The parser never fails, so the command goes straight to attaching. The action captures data,
  // text, out and invocation by reference, which is enough because RunOnMouse runs it before
  // returning.
  return RunOnMouse(
      invocation,
      [&](CQuenloMouseDevice&, MouseAction* action) {
        *action = [&](CQuenloMouseDevice& mouse) {
          // The data is read once, and the same value is printed as JSON or as text.
          const Json::Value printed = data(mouse);
          if (invocation.json) {
            PrintJson(printed, out);
          } else {
            text(printed, out);
          }
          return 0;
        };
        return std::string();
      },
      err);
}

int ReportMouseWrite(std::string_view label, const devices::MouseSettingsOutcome& outcome, CQuenloMouseDevice& mouse,
                     std::ostream& err) {
  // The profile path is the mouse's current profile, named in the message only when the save
  // failed.
  return ReportSettingsWrite(label, outcome.written, outcome.profileSaved, kMouseKind, mouse.Profile().GetProfilePath(),
                             err);
}

int AttachMouse(CQuenloMouseDevice& mouse, std::string_view label, std::ostream& err) {
  return AttachDevice(mouse, kMouseKind, label, err);
}

}  // namespace halvorn::cli
