/*
 * Holds the helpers that both platforms share. They commit a temporary file through
 * `ReplacingFile`, build the too-large error, test whether a name is free, and sweep away leftover
 * temporaries. The temporary-name test here must match what `ReplacingFile::Create` generates: the
 * name plus kTemporaryInfix plus six alphanumerics.
 */
#include "base/file_io.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <utility>

#include "base/path_text.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

bool isTemporaryName(std::string_view name) {
  constexpr size_t kRandomLength = 6;
  size_t infix = name.rfind(kTemporaryInfix);
  // Matching at position 0 means nothing precedes the infix, as in ".tmp-abcdef", so no replaced
  // file could have made that name.
  if (infix == std::string_view::npos || infix == 0) return false;
  std::string_view random = name.substr(infix + kTemporaryInfix.size());
  // Exactly six characters after the last infix. "a.json.tmp-12345" and "a.json.tmp-1234567" fail
  // this test, while "a.json.tmp-Ab12Cd" passes.
  return random.size() == kRandomLength &&
         std::ranges::all_of(random, [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

}  // namespace

Status writeFileAtomically(const std::string& path, std::string_view bytes, mode_t mode) {
  auto file = ReplacingFile::Create(path, mode);
  if (!file) return std::unexpected(file.error());
  // On a failed write, `file` goes out of scope uncommitted, and its handle removes the temporary.
  if (auto written = file->Write(bytes); !written) return written;
  return file->Commit();
}

Error fileTooLarge(const std::string& path) {
  // The message is built in full ("read <path>: file too large"), and kErrFileTooLarge is the
  // cause, so callers can test for it with `Is`.
  return Error::WithCause(systemError("read", path, EFBIG).Message(), kErrFileTooLarge);
}

bool nothingAt(const std::string& path) {
  // Only "no such file": below a file ("not a directory") a name is not free.
  std::error_code error;
  (void)fs::status(pathFromUtf8(path), error);
  return error == std::errc::no_such_file_or_directory;
}

void removeStaleTemporaries(const std::string& dir, std::chrono::seconds minAge) {
  std::error_code error;
  // A file counts as stale when its last write came before this moment. With `minAge` 0, that is
  // every temporary written before the call.
  const auto cutoff = fs::file_time_type::clock::now() - minAge;
  fs::directory_iterator it(pathFromUtf8(dir), error);
  // Any listing error, including a missing `dir` that fails the constructor, ends the sweep
  // silently.
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    const fs::directory_entry& entry = *it;
    if (!isTemporaryName(utf8FromPath(entry.path().filename()))) continue;
    std::error_code fileError;
    // A folder with a temporary-looking name is skipped, as is any entry whose type cannot be
    // read.
    if (!entry.is_regular_file(fileError)) continue;
    auto modified = entry.last_write_time(fileError);
    // A file whose time cannot be read is kept, and a failed removal is ignored.
    if (!fileError && modified < cutoff) fs::remove(entry.path(), fileError);
  }
}

}  // namespace qm
