#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace qm {

// Starting other programs: process_launch_posix.cpp, process_launch_windows.cpp;
// what both share: process_launch.cpp.

// The full path of `program` as the shell's PATH search would find it
// (a name with a slash is taken as it is; on Windows the folders are separated
// by ';', a backslash also marks a path and ".exe" is tried too); nullopt when none is executable.
[[nodiscard]] std::optional<std::string> findProgram(std::string_view program, std::string_view searchPath);

// Starts `program` with the single argument `argument`, without a shell and
// without waiting for it. On POSIX the program runs as a grandchild that is handed to
// the system at once, so no zombie is left and no other child's status is
// taken. Fails when the program cannot be found or started.
[[nodiscard]] Status launchDetached(std::string_view program, const std::string& argument);

// Shows the folder in the system's file manager (xdg-open; "explorer" on Windows), not awaited.
// The program gets the folder's absolute path; fails when the path is not a folder.
[[nodiscard]] Status showFolder(const std::string& path);

// The absolute path of the folder `folder` for a file manager, `shown` naming it in errors.
// Absolute, so that a name like "--manual" or "/select,..." never reads as one of the file
// manager's options; an error when it is gone or is not a folder, since a file manager
// reports nothing back and may show another folder instead.
[[nodiscard]] Result<std::filesystem::path> folderToShow(const std::filesystem::path& folder, const std::string& shown);

// Opens an http or https address in the user's default browser (xdg-open; ShellExecuteW
// on Windows), not awaited. Anything else is refused: it could name a program to run.
[[nodiscard]] Status openAddress(const std::string& url);

}  // namespace qm
