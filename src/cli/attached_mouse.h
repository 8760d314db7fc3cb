// The mouse as every mouse command of halvornctl finds it: its device object
// with the defaults beside the program, attached on the first attached
// mouse, by cable or through its receiver, which reads the mouse (its
// information block, button table and settings block) and loads the profile
// of the user's data folder.
#pragma once

#include <json/json.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "cli/attached_device.h"
#include "cli/command_table.h"
#include "devices/mouse/quenlo_mouse_device.h"

namespace halvorn::cli {

// The mouse's --device kind, which is also its folder in the data folder.
inline constexpr std::string_view kMouseKind = "mouse";

// The device object with the effect names and the default profile loaded;
// null, with a message on err, when they are missing from beside the program.
std::unique_ptr<devices::CQuenloMouseDevice> LoadMouse(std::ostream& err);

// Opens the first attached mouse and attaches the device object to it. The
// exit status: 0, or 1 with a message on err (label starts it).
int AttachMouse(devices::CQuenloMouseDevice& mouse, std::string_view label, std::ostream& err);

// What a mouse command does once the mouse is attached; its exit status.
using MouseAction = std::function<int(devices::CQuenloMouseDevice& mouse)>;
// Reads the command's arguments into its action: what is wrong with them,
// or "". The mouse is loaded but not yet attached.
using MouseArgumentParser = std::function<std::string(devices::CQuenloMouseDevice& mouse, MouseAction* action)>;

// The steps of every mouse command: the mouse's device object loaded, the
// arguments read (exit 2 with what is wrong, before the mouse is touched),
// the mouse attached (exit 1 when that fails), the action run.
int RunOnMouse(const Invocation& invocation, const MouseArgumentParser& parse, std::ostream& err);

// A command that prints what it reads from the attached mouse: `data`, as
// JSON with --json, else as `text` prints it.
int PrintFromMouse(const Invocation& invocation, const std::function<Json::Value(devices::CQuenloMouseDevice&)>& data,
                   const std::function<void(const Json::Value&, std::ostream&)>& text, std::ostream& out,
                   std::ostream& err);

// A changed setting: the mouse's write and the profile's save, reported as
// ReportSettingsWrite does.
int ReportMouseWrite(std::string_view label, const devices::MouseSettingsOutcome& outcome,
                     devices::CQuenloMouseDevice& mouse, std::ostream& err);

}  // namespace halvorn::cli
