/*
 * Reads the file's mode with stat and compares its permission bits with the expected ones, failing
 * with the stat error or with both modes.
 */
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "testing/file_mode.h"

namespace qm {

::testing::AssertionResult hasFileMode(const std::string& path, unsigned mode) {
  struct stat info{};
  if (::stat(path.c_str(), &info) != 0) {
    return ::testing::AssertionFailure() << "stat " << path << ": " << std::strerror(errno);
  }
  // The mask drops the file-type and setuid, setgid and sticky bits, e.g. a regular file's 0100644
  // becomes 0644.
  unsigned actual = info.st_mode & 0777;
  if (actual == mode) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << path << " has mode " << std::oct << actual << ", not " << mode;
}

}  // namespace qm
