#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace qm {

// Paths are UTF-8 text on every platform; on Windows both '/' and '\' separate
// folders, and each path reaches the system in UTF-16.

// A file written piece by piece that replaces `path` only when committed:
// until then the bytes go to a temporary file in the same folder (see
// kTemporaryInfix), which is removed when the object goes without a commit.
// So a failure (a full disk) or a crash never leaves `path` half written.
class ReplacingFile {
 public:
  // `mode` is the new file's exact access mode; without one it gets 0666
  // less the umask. Windows has no such modes: there it is not used.
  [[nodiscard]] static Result<ReplacingFile> Create(const std::string& path, std::optional<mode_t> mode = std::nullopt);

  ReplacingFile(ReplacingFile&&) noexcept;
  ReplacingFile& operator=(ReplacingFile&&) noexcept;
  ~ReplacingFile();

  [[nodiscard]] Status Write(std::string_view bytes);
  // Flushes the bytes to the disk, closes the file and renames it over `path`.
  [[nodiscard]] Status Commit();
  // Flushes the bytes to the disk, closes the file and renames it to `to` (in
  // the same folder as `path`) unless something is there already: false then,
  // and the file stays uncommitted, so that another name can be tried.
  [[nodiscard]] Result<bool> CommitIfFree(const std::string& to);

  struct Handle;  // the platform's open temporary file

 private:
  explicit ReplacingFile(std::unique_ptr<Handle> handle);
  std::unique_ptr<Handle> handle_;
};

// Replaces `path` with `bytes` so that a crash never leaves it half written:
// the bytes go to a temporary file in the same folder, which is flushed, given
// `mode` and renamed over the target. Windows has no such modes: there the file
// takes the access rights of its folder and `mode` is not used.
[[nodiscard]] Status writeFileAtomically(const std::string& path, std::string_view bytes, mode_t mode);

// A file being replaced is written first as "<name>.tmp-" plus six random
// characters of [0-9A-Za-z] in the same folder.
inline constexpr std::string_view kTemporaryInfix = ".tmp-";

// Removes the temporary files that a writer killed mid-write left in `dir`
// (not its subfolders), once they are older than `minAge`: a younger one may
// belong to another Quillmarsh process writing right now. Best effort.
void removeStaleTemporaries(const std::string& dir, std::chrono::seconds minAge);

// Renames `from` to `to` unless `to` exists: true when renamed, false when
// `to` was taken.
[[nodiscard]] Result<bool> renameIfFree(const std::string& from, const std::string& to);

// True when the system says that nothing is at `path`; a path it cannot look
// at (no permission, a file where a folder should be) counts as taken.
[[nodiscard]] bool nothingAt(const std::string& path);

// Creates `path` and its missing parents with mode 0755 (less the umask).
[[nodiscard]] Status createDirectories(const std::string& path);

// Creates a new folder named `prefix` followed by six random characters (its
// parent must exist) and returns its path.
[[nodiscard]] Result<std::string> createUniqueDirectory(const std::string& prefix);

// What a read of a file longer than its cap fails with (`Is`).
inline const Error kErrFileTooLarge{"file too large"};

// Reads a whole file; a file longer than `maxBytes` fails with kErrFileTooLarge
// ("read <path>: file too large") after reading at most one buffer more.
[[nodiscard]] Result<std::string> readWholeFile(const std::string& path, size_t maxBytes = SIZE_MAX);
// The error above, for the platforms' readers.
[[nodiscard]] Error fileTooLarge(const std::string& path);

}  // namespace qm
