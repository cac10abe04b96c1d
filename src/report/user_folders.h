#pragma once

#include <string>
#include <string_view>

#include "base/error.h"

// Where the user's folders are: the platform's part of the report paths
// (user_folders_posix.cpp, user_folders_windows.cpp).
namespace qm::report {

// The environment variable that names the user's home folder.
extern const char* const kHomeVariable;

// The user's home folder, which "~/" stands for.
[[nodiscard]] Result<std::string> homeFolder();

// The user's Downloads folder, where reports go when no folder is configured.
[[nodiscard]] Result<std::string> downloadsFolder();

// Joins and cleans lexically with the platform's separators: no "." or ".." steps,
// no doubled or trailing separator.
[[nodiscard]] std::string joinClean(std::string_view base, std::string_view rest);

}  // namespace qm::report
