#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qm {

// One argument quoted so that a Windows program's start-up code (CommandLineToArgvW and the
// C runtime) reads it back unchanged: quotes around it when it is empty or holds a space or
// tab, quotes inside escaped with a backslash, and backslashes doubled where they precede a quote.
[[nodiscard]] std::string quoteWindowsArgument(std::string_view argument);

// The command line CreateProcessW takes: the program and each argument quoted, separated by spaces.
[[nodiscard]] std::string windowsCommandLine(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace qm
