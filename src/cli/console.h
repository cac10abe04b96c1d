#pragma once

#include <cstdio>

// What the command line needs of the operating system's console.
// POSIX: console_posix.cpp; Windows: console_windows.cpp.
namespace qm::cli {

// The standard output as it was at the start, for the program's own output; from here on
// whatever else writes to the standard output (the application's start-up lines) goes to
// the standard error instead. nullptr when the output cannot be kept.
[[nodiscard]] std::FILE* takeStandardOutput();

// True when the standard error is a terminal, where progress is worth drawing.
[[nodiscard]] bool standardErrorIsTerminal();

// From here on the first Ctrl-C (SIGINT) only sets a flag that interrupted() reports;
// a second one ends the program as usual.
void watchInterrupt();
[[nodiscard]] bool interrupted();

}  // namespace qm::cli
