// halvornctl spectrum: the spectra the music lighting follows, of what the
// computer plays now or of a file of raw samples.
#pragma once

#include <ostream>

#include "cli/command_table.h"

namespace halvorn::cli {

int RunSpectrum(const Invocation& invocation, std::ostream& out, std::ostream& err);

}  // namespace halvorn::cli
