/*
 * Reads the home folder from $HOME, treating an empty value like an unset one, and places
 * Downloads directly inside it.
 */
#include <cstdlib>

#include "report/user_folders.h"

namespace qm::report {

const char* const kHomeVariable = "HOME";

Result<std::string> homeFolder() {
  const char* home = std::getenv(kHomeVariable);
  if (home == nullptr || *home == '\0') return std::unexpected(Error("$HOME is not defined"));
  return std::string(home);
}

Result<std::string> downloadsFolder() {
  auto home = homeFolder();
  if (!home) return home;
  return joinClean(*home, "Downloads");
}

}  // namespace qm::report
