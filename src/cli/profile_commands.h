// halvornctl profiles and profile-*: the keyboard's profiles in the data
// folder, the list the program's profile strip shows. All but profile-use
// work on the files alone, with or without a keyboard attached; profile-use
// makes a profile the current one and sends it to the keyboard.
#pragma once

#include <ostream>

#include "cli/command_table.h"

namespace halvorn::cli {

int RunProfiles(const Invocation& invocation, std::ostream& out, std::ostream& err);
int RunProfileNew(const Invocation& invocation, std::ostream& out, std::ostream& err);
int RunProfileCopy(const Invocation& invocation, std::ostream& out, std::ostream& err);
int RunProfileRename(const Invocation& invocation, std::ostream& out, std::ostream& err);
int RunProfileDelete(const Invocation& invocation, std::ostream& out, std::ostream& err);
int RunProfileReset(const Invocation& invocation, std::ostream& out, std::ostream& err);
int RunProfileExport(const Invocation& invocation, std::ostream& out, std::ostream& err);
int RunProfileImport(const Invocation& invocation, std::ostream& out, std::ostream& err);
int RunProfileUse(const Invocation& invocation, std::ostream& out, std::ostream& err);

}  // namespace halvorn::cli
