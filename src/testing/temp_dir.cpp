/*
 * Makes a uniquely named folder under the system's temporary folder, aborting on failure, and
 * removes it recursively, ignoring errors.
 */
#include "testing/temp_dir.h"

#include <cstdlib>
#include <string>

#include "base/file_io.h"
#include "base/path_text.h"

namespace qm {

TempDir::TempDir() {
  auto made = createUniqueDirectory(utf8FromPath(std::filesystem::temp_directory_path() / "quillmarsh-test-"));
  if (!made) std::abort();
  path_ = pathFromUtf8(*made);
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace qm
