/*
 * Turns a folder into its absolute path for a file manager, failing with an "open" error that
 * names it by `shown`.
 */
#include "platform/process_launch.h"

#include <cerrno>

namespace qm {

namespace fs = std::filesystem;

Result<fs::path> folderToShow(const fs::path& folder, const std::string& shown) {
  std::error_code error;
  fs::path absolute = fs::absolute(folder, error);
  if (error) return std::unexpected(systemError("open", shown, error.value()));
  fs::file_status status = fs::status(absolute, error);
  // A failed status lookup reads as not existing, so it gives ENOENT.
  if (!fs::is_directory(status))
    return std::unexpected(systemError("open", shown, fs::exists(status) ? ENOTDIR : ENOENT));
  return absolute;
}

}  // namespace qm
