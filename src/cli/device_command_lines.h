// halvornctl's commands that talk to one device: info, status, read-keys,
// read-memory, write-memory.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace halvorn::cli {

// Runs the device command words[0] with its arguments on the device of the
// kind (empty: the first supported one). -1 when words[0] is not one of
// them; else the exit status.
int RunDeviceCommand(const std::vector<std::string>& words, const std::string& kind,
                     std::ostream& out, std::ostream& err);

// The usage lines of these commands.
extern const char* const kDeviceCommandUsage;

}  // namespace halvorn::cli
