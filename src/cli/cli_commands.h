#pragma once

#include <cstdio>

#include "cli/cli_options.h"

namespace qm::cli {

// Carries out the command on the data folder through the application's own
// command dispatcher, writing its output to `out` and messages and progress to
// the standard error; answers the exit status. The caller flushes `out` and
// checks that it was all written.
[[nodiscard]] int runCommand(const Options& options, std::FILE* out);

}  // namespace qm::cli
