// halvornctl macros and macro-*: the keyboard's macros in the data folder,
// the list the macro editor shows ("macro.config" and a file per macro).
// All but macro-download work on the files alone, with or without a
// keyboard attached; macro-download sends the macros the current profile's
// keys use to the keyboard's macro memory.
#pragma once

#include <ostream>

#include "cli/command_table.h"

namespace halvorn::cli {

int RunMacros(const Invocation& invocation, std::ostream& out, std::ostream& err);
int RunMacroShow(const Invocation& invocation, std::ostream& out, std::ostream& err);
int RunMacroImport(const Invocation& invocation, std::ostream& out, std::ostream& err);
int RunMacroExport(const Invocation& invocation, std::ostream& out, std::ostream& err);
int RunMacroDownload(const Invocation& invocation, std::ostream& out, std::ostream& err);

}  // namespace halvorn::cli
