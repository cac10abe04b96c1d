#include <windows.h>

#include <cctype>
#include <cerrno>

#include "base/utf8.h"
#include "base/windows_text.h"

namespace qm {

// A Windows error in the words the other platforms use where they mean the
// same, else in the system's own.
Error windowsError(std::string_view op, std::string_view path, unsigned long code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return systemError(op, path, ENOENT);
    case ERROR_ACCESS_DENIED: return systemError(op, path, EACCES);
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return systemError(op, path, EEXIST);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return systemError(op, path, ENOSPC);
    default: break;
  }
  wchar_t* text = nullptr;
  DWORD length =
      ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string reason = length > 0 ? utf16ToUtf8(std::u16string(text, text + length)) : "error " + std::to_string(code);
  ::LocalFree(text);
  // The system's sentences end with a full stop and a line break.
  while (!reason.empty() && (reason.back() == '.' || std::isspace(static_cast<unsigned char>(reason.back())))) {
    reason.pop_back();
  }
  return systemError(op, path, std::move(reason));
}

Result<std::wstring> widePath(std::string_view op, const std::string& path) {
  auto wide = utf8ToUtf16(path);
  if (!wide) return std::unexpected(systemError(op, path, EINVAL));
  return std::wstring(wide->begin(), wide->end());
}

}  // namespace qm
