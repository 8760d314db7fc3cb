// halvornctl's DPI stages of the mouse: dpi lists them; dpi-stage,
// dpi-active and dpi-enable change them the way the performance page does,
// kept in the current profile of the data folder and written to the
// settings block of the on-board profile the mouse uses. Stages are
// numbered from 1, as the page labels them ("Stage 1" to "Stage 5").
#pragma once

#include <json/json.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_table.h"
#include "devices/mouse/quenlo_mouse_device.h"

namespace halvorn::cli {

// "1" to "5", the first argument of the dpi-* commands.
std::vector<std::string> StageNumbers();

int RunDpi(const Invocation& invocation, std::ostream& out, std::ostream& err);
int RunDpiStage(const Invocation& invocation, std::ostream& out, std::ostream& err);
int RunDpiActive(const Invocation& invocation, std::ostream& out, std::ostream& err);
int RunDpiEnable(const Invocation& invocation, std::ostream& out, std::ostream& err);

// The five stages, one object each: stage (from 1), enabled, active, index,
// dpi, colour ("RRGGBB"). A stage the profile lacks is listed off, at index 0.
Json::Value StageRows(const devices::CQuenloMouseDevice& mouse);
// One stage a line, "*" in front of the active one; each line after indent.
void PrintStageRows(const Json::Value& rows, std::string_view indent, std::ostream& out);

}  // namespace halvorn::cli
