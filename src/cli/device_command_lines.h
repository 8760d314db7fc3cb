// halvornctl's commands that talk to one device of any kind: info, status,
// read-keys, read-memory, write-memory. The command table names them; each
// runs on the first attached device of the invocation's kind.
#pragma once

#include <ostream>

#include "cli/command_table.h"

namespace halvorn::cli {

int RunInfo(const Invocation& invocation, std::ostream& out, std::ostream& err);
int RunStatus(const Invocation& invocation, std::ostream& out, std::ostream& err);
int RunReadKeys(const Invocation& invocation, std::ostream& out, std::ostream& err);
int RunReadMemory(const Invocation& invocation, std::ostream& out, std::ostream& err);
int RunWriteMemory(const Invocation& invocation, std::ostream& out, std::ostream& err);

}  // namespace halvorn::cli
