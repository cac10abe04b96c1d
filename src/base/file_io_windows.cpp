/*
 * Implements the Windows side of file_io.h with the wide-character Win32 calls. Paths are
 * converted from UTF-8 through `widePath` before each call. `ReplacingFile::Create` opens a
 * uniquely named temporary with CREATE_NEW, and the commits flush it, close it and move it over or
 * next to the target. The shared `Handle` deletes the temporary unless a commit cleared
 * `TempPath`. Both `Create` and `createUniqueDirectory` pick their names through
 * `createUnderRandomName`, and `createDirectories` skips the drive or share root before creating
 * each level.
 */
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <string>
#include <utility>

#include "base/file_io.h"
#include "base/random_bytes.h"
#include "base/utf8.h"
#include "base/windows_text.h"

namespace qm {
namespace {

constexpr std::string_view kSeparators = "/\\";
constexpr int kNameAttempts = 100;

// Widens each UTF-16 unit of the wide string to char16_t one by one, then converts the result to
// UTF-8.
std::string narrowPath(const std::wstring& path) { return utf16ToUtf8(std::u16string(path.begin(), path.end())); }

// Six random characters of [0-9a-z].
std::wstring randomSuffix() {
  static constexpr wchar_t kAlphabet[] = L"0123456789abcdefghijklmnopqrstuvwxyz";
  unsigned char raw[6];
  fillRandomBytes(raw);
  std::wstring suffix;
  // Each byte is reduced modulo 36, the length of the lowercase alphanumeric alphabet without its
  // terminator.
  for (unsigned char byte : raw) suffix += kAlphabet[byte % 36];
  return suffix;
}

// Has `create` make `prefix` plus a random suffix until it finds a free name,
// which ends in `name`. `create` answers with the system's error code.
template <class Create>
DWORD createUnderRandomName(const std::wstring& prefix, std::wstring& name, Create create) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    name = prefix + randomSuffix();
    DWORD code = create(name);
    // CREATE_NEW reports a taken name as ERROR_FILE_EXISTS, and CreateDirectoryW as
    // ERROR_ALREADY_EXISTS. Only these two move on to another name.
    if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) return code;
  }
  // After every attempt found its name taken, the last outcome is reported as "exists".
  return ERROR_FILE_EXISTS;
}

struct OwnedHandle {
  HANDLE Value = INVALID_HANDLE_VALUE;
  ~OwnedHandle() {
    if (Value != INVALID_HANDLE_VALUE) ::CloseHandle(Value);
  }
};

// How much of `path` names a drive or a network share ("C:\", "\\server\share\"):
// that part is there or not, and never made.
size_t rootLength(std::string_view path) {
  auto separatorAt = [&](size_t i) { return i < path.size() && kSeparators.find(path[i]) != std::string_view::npos; };
  // A path starting with two separators is a network share. The root runs through the separator
  // after the share name. Example: "\\server\share\x" gives 15. Without that separator the whole
  // path is root.
  if (separatorAt(0) && separatorAt(1)) {
    size_t server = path.find_first_of(kSeparators, 2);
    size_t share = server == std::string_view::npos ? server : path.find_first_of(kSeparators, server + 1);
    return share == std::string_view::npos ? path.size() : share + 1;
  }
  // "C:\a" gives 3, and a drive-relative "C:a" gives 2.
  if (path.size() >= 2 && path[1] == ':') return separatorAt(2) ? 3 : 2;
  // A path starting with one separator gives 1, and any other path gives 0.
  return separatorAt(0) ? 1 : 0;
}

// Renames `from` to `to` unless something is at `to`: ERROR_SUCCESS or the system's error code.
DWORD moveNoReplace(const std::wstring& from, const std::wstring& to) {
  // Without MOVEFILE_REPLACE_EXISTING, the move fails when something is already at `to`. That is
  // how the no-replace behaviour is achieved.
  return ::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH) ? ERROR_SUCCESS : ::GetLastError();
}

// True when renamed, false when the target was taken.
Result<bool> renamedOrTaken(DWORD code, const std::string& path) {
  // Both "exists" codes mean the name was taken, so the caller gets false and may try another.
  if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS) return false;
  if (code != ERROR_SUCCESS) return std::unexpected(windowsError("rename", path, code));
  return true;
}

bool isFolder(const std::wstring& path) {
  DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

struct ReplacingFile::Handle {
  OwnedHandle File;
  std::string Path;  // the file to replace
  std::wstring TempPath;
  ~Handle() {
    // The value is reset before closing, so `OwnedHandle`'s destructor, which runs next, does not
    // close the same handle twice.
    if (File.Value != INVALID_HANDLE_VALUE) ::CloseHandle(std::exchange(File.Value, INVALID_HANDLE_VALUE));
    // When no commit has cleared `TempPath`, the temporary is still there and is deleted here.
    if (!TempPath.empty()) ::DeleteFileW(TempPath.c_str());
  }

  // Flushes the bytes to the disk and closes the file, once.
  Status Close() {
    if (File.Value == INVALID_HANDLE_VALUE) return {};
    if (!::FlushFileBuffers(File.Value)) return std::unexpected(windowsError("sync", Path, ::GetLastError()));
    // The value is reset whether or not CloseHandle succeeds, so a later `Close` or the destructor
    // does not close it again.
    if (!::CloseHandle(std::exchange(File.Value, INVALID_HANDLE_VALUE))) {
      return std::unexpected(windowsError("close", Path, ::GetLastError()));
    }
    return {};
  }
};

// Defined where the platform's handle is complete.
ReplacingFile::ReplacingFile(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
ReplacingFile::ReplacingFile(ReplacingFile&&) noexcept = default;
ReplacingFile& ReplacingFile::operator=(ReplacingFile&&) noexcept = default;
ReplacingFile::~ReplacingFile() = default;

// Access modes are not applied on Windows, so `mode` is ignored.
Result<ReplacingFile> ReplacingFile::Create(const std::string& path, std::optional<mode_t> /*mode*/) {
  auto target = widePath("open", path);
  if (!target) return std::unexpected(target.error());
  auto handle = std::make_unique<Handle>();
  handle->Path = path;
  std::wstring tempPath;
  DWORD created =
      createUnderRandomName(*target + std::wstring(kTemporaryInfix.begin(), kTemporaryInfix.end()), tempPath,
                            [&](const std::wstring& candidate) {
                              // Share mode 0 gives no other opener access while the temporary is
                              // being written. CREATE_NEW never opens an existing file.
                              handle->File.Value = ::CreateFileW(candidate.c_str(), GENERIC_WRITE, 0, nullptr,
                                                                 CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
                              return handle->File.Value == INVALID_HANDLE_VALUE ? ::GetLastError() : ERROR_SUCCESS;
                            });
  // On failure `TempPath` is still empty, so the handle's destructor deletes nothing. It cannot
  // remove a file that another writer owns.
  if (created != ERROR_SUCCESS) return std::unexpected(windowsError("open", path, created));
  handle->TempPath = tempPath;
  return ReplacingFile(std::move(handle));
}

Status ReplacingFile::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    // WriteFile takes a DWORD length, so each call is limited to at most 1 GiB.
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), size_t{1} << 30));
    DWORD written = 0;
    if (!::WriteFile(handle_->File.Value, bytes.data(), chunk, &written, nullptr)) {
      return std::unexpected(windowsError("write", handle_->Path, ::GetLastError()));
    }
    // Drops only what was reported as written. The loop continues with the rest.
    bytes.remove_prefix(written);
  }
  return {};
}

Status ReplacingFile::Commit() {
  Handle& h = *handle_;
  if (auto closed = h.Close(); !closed) return closed;
  auto target = widePath("rename", h.Path);
  if (!target) return std::unexpected(target.error());
  // Replaces the target in one move. MOVEFILE_WRITE_THROUGH waits until the move is flushed to
  // disk before returning.
  if (!::MoveFileExW(h.TempPath.c_str(), target->c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return std::unexpected(windowsError("rename", h.Path, ::GetLastError()));
  }
  // The temporary name no longer exists, so the destructor must not delete it.
  h.TempPath.clear();
  return {};
}

Result<bool> ReplacingFile::CommitIfFree(const std::string& to) {
  Handle& h = *handle_;
  if (auto closed = h.Close(); !closed) return std::unexpected(closed.error());
  auto target = widePath("rename", to);
  if (!target) return std::unexpected(target.error());
  auto renamed = renamedOrTaken(moveNoReplace(h.TempPath, *target), to);
  // When the name is taken or an error occurs, the temporary stays in place, so another name can
  // be tried. The file is already closed, so `Close` does nothing the next time.
  if (renamed && *renamed) h.TempPath.clear();
  return renamed;
}

Result<bool> renameIfFree(const std::string& from, const std::string& to) {
  auto source = widePath("rename", from);
  if (!source) return std::unexpected(source.error());
  auto target = widePath("rename", to);
  if (!target) return std::unexpected(target.error());
  return renamedOrTaken(moveNoReplace(*source, *target), from);
}

Status createDirectories(const std::string& path) {
  // Levels inside the root are never created. Example: "C:\a\b" starts at 3 and creates "C:\a",
  // then "C:\a\b".
  for (size_t begin = rootLength(path); begin < path.size();) {
    size_t end = std::min(path.find_first_of(kSeparators, begin), path.size());
    // Empty segments from doubled or trailing separators are skipped.
    if (end > begin) {
      std::string prefix = path.substr(0, end);
      auto wide = widePath("mkdir", prefix);
      if (!wide) return std::unexpected(wide.error());
      DWORD code = ::CreateDirectoryW(wide->c_str(), nullptr) ? ERROR_SUCCESS : ::GetLastError();
      // An existing file gets the same ENOTDIR message as under POSIX, "mkdir <prefix>: not a
      // directory".
      if (code == ERROR_ALREADY_EXISTS && !isFolder(*wide))
        return std::unexpected(systemError("mkdir", prefix, ENOTDIR));
      if (code != ERROR_SUCCESS && code != ERROR_ALREADY_EXISTS)
        return std::unexpected(windowsError("mkdir", prefix, code));
    }
    // Moves past the separator. At the end of the path this goes beyond its length and stops the
    // loop.
    begin = end + 1;
  }
  auto wide = widePath("mkdir", path);
  if (!wide) return std::unexpected(wide.error());
  // This check also covers a path that is only a root, which the loop never touches. A missing
  // drive or share fails here.
  if (::GetFileAttributesW(wide->c_str()) == INVALID_FILE_ATTRIBUTES) {
    return std::unexpected(windowsError("mkdir", path, ::GetLastError()));
  }
  // A file at `path` itself is reported the same way as under POSIX.
  if (!isFolder(*wide)) return std::unexpected(systemError("mkdir", path, ENOTDIR));
  return {};
}

Result<std::string> createUniqueDirectory(const std::string& prefix) {
  auto widePrefix = widePath("mkdir", prefix);
  if (!widePrefix) return std::unexpected(widePrefix.error());
  std::wstring path;
  DWORD created = createUnderRandomName(*widePrefix, path, [](const std::wstring& candidate) {
    return ::CreateDirectoryW(candidate.c_str(), nullptr) ? ERROR_SUCCESS : ::GetLastError();
  });
  if (created != ERROR_SUCCESS) return std::unexpected(windowsError("mkdir", prefix, created));
  // Returns the new folder's path in UTF-8: the prefix plus six characters.
  return narrowPath(path);
}

Result<std::string> readWholeFile(const std::string& path, size_t maxBytes) {
  auto wide = widePath("open", path);
  if (!wide) return std::unexpected(wide.error());
  // Shared for deleting too, so that a reader never stops the file from being replaced.
  OwnedHandle file{::CreateFileW(wide->c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
  if (file.Value == INVALID_HANDLE_VALUE) {
    DWORD code = ::GetLastError();
    // Windows refuses a folder as it refuses a file without the right to read it.
    if (code == ERROR_ACCESS_DENIED && isFolder(*wide)) return std::unexpected(systemError("open", path, EISDIR));
    return std::unexpected(windowsError("open", path, code));
  }
  std::string content;
  LARGE_INTEGER size;
  // The size is only used to reserve. Reading goes on until ReadFile reports zero bytes.
  if (::GetFileSizeEx(file.Value, &size) && size.QuadPart > 0) {
    content.reserve(std::min(static_cast<size_t>(size.QuadPart), maxBytes));
  }
  char buffer[65536];
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(file.Value, buffer, sizeof buffer, &got, nullptr)) {
      return std::unexpected(windowsError("read", path, ::GetLastError()));
    }
    if (got == 0) break;
    content.append(buffer, got);
    // Checked after each 64 KiB chunk, so at most one buffer past the cap is read. `OwnedHandle`
    // closes the file on every return.
    if (content.size() > maxBytes) return std::unexpected(fileTooLarge(path));
  }
  return content;
}

}  // namespace qm
