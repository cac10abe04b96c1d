#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace qm {

// The full path of `program` as the shell's PATH search would find it
// (a name with a slash is taken as it is); nullopt when none is executable.
[[nodiscard]] std::optional<std::string> findProgram(std::string_view program, std::string_view searchPath);

// Starts `program` with the single argument `argument`, without a shell and
// without waiting for it. The program runs as a grandchild that is handed to
// the system at once, so no zombie is left and no other child's status is
// taken. Fails when the program cannot be found or started.
[[nodiscard]] Status launchDetached(std::string_view program, const std::string& argument);

}  // namespace qm
