// The commands the keyboard and the mouse share: effect, brightness, speed,
// colour and get. Each runs on the kind --device names, else on the first
// of the kinds its row serves that is attached.
#pragma once

#include <ostream>

#include "cli/command_table.h"

namespace halvorn::cli {

int RunEffect(const Invocation& invocation, std::ostream& out, std::ostream& err);
int RunBrightness(const Invocation& invocation, std::ostream& out, std::ostream& err);
int RunSpeed(const Invocation& invocation, std::ostream& out, std::ostream& err);
int RunColour(const Invocation& invocation, std::ostream& out, std::ostream& err);
int RunGet(const Invocation& invocation, std::ostream& out, std::ostream& err);

}  // namespace halvorn::cli
