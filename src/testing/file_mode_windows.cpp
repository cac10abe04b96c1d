/*
 * Windows keeps no POSIX mode bits, so only the path's existence is checked, and a failed lookup
 * counts as absent.
 */
#include <filesystem>

#include "base/path_text.h"
#include "testing/file_mode.h"

namespace qm {

::testing::AssertionResult hasFileMode(const std::string& path, unsigned /*mode*/) {
  std::error_code error;
  if (std::filesystem::exists(pathFromUtf8(path), error)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << path << " is not there";
}

}  // namespace qm
