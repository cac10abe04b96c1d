#pragma once

#include <functional>
#include <optional>
#include <string>

namespace qm {

// Where the running executable lives; empty when it cannot be told.
using ExecutablePathFn = std::function<std::optional<std::string>()>;

// The executable's path as the system reports it (/proc/self/exe, GetModuleFileNameW).
std::optional<std::string> currentExecutablePath();

// Chooses the data folder: "data" beside the executable when the executable is
// neither in a temporary folder, in a development checkout nor installed, and
// "data" can be written; otherwise userAppDir().
std::string resolveAppDir(const ExecutablePathFn& executablePath = currentExecutablePath);

bool isInTempDir(const std::string& path);
// True when the repository's top-level CMakeLists.txt stands in `path` or one of its four nearest ancestors.
bool isDevCheckoutDir(const std::string& path);
// True for an installed program's folder, never a place to write (as root even /usr/bin is
// writable): any folder below /usr, and any folder whose path ends like `installBinDir`, the
// build's folder for installed programs, which also covers the package unpacked below another root.
bool isInstalledDir(const std::string& path, const std::string& installBinDir);

// The platform's part (app_dir_posix.cpp, app_dir_windows.cpp):
// Creates `dir` if needed and proves that a file can be created in it.
bool canWrite(const std::string& dir);
// "Quillmarsh" in the user's own folder for application data: $XDG_CONFIG_HOME, else
// ~/.config; on Windows %AppData%. "./Quillmarsh" when the system names none.
std::string userAppDir();

}  // namespace qm
