// halvornctl's mouse settings: the lighting commands on the mouse, its
// report rate and get. They work through the mouse's device object as its
// page does: attach (which reads the mouse and loads the profile of the
// user's data folder), change, keep the profile, write the settings block of
// the on-board profile the mouse uses.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "cli/command_table.h"
#include "cli/light_arguments.h"

namespace halvorn::cli {

// A lighting command (effect, brightness, speed, colour) on the mouse.
int RunMouseLight(const Invocation& invocation, LightArgumentParser parse, std::ostream& out, std::ostream& err);
// The mouse's settings (get).
int RunMouseGet(const Invocation& invocation, std::ostream& out, std::ostream& err);

// The report rates the mouse offers, in Hz: "125" to "2000".
std::vector<std::string> ReportRates();
int RunReportRate(const Invocation& invocation, std::ostream& out, std::ostream& err);

}  // namespace halvorn::cli
