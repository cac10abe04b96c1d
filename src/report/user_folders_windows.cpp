#include <windows.h>
// After windows.h.
#include <knownfolders.h>
#include <shlobj.h>

#include <cwchar>

#include "base/utf8.h"
#include "report/user_folders.h"

namespace qm::report {
namespace {

std::string utf8(const wchar_t* text) {
  return utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(text), std::wcslen(text)));
}

}  // namespace

// The profile folder as the system announces it to every program.
const char* const kHomeVariable = "USERPROFILE";

Result<std::string> homeFolder() {
  const wchar_t* profile = ::_wgetenv(L"USERPROFILE");
  if (profile == nullptr || *profile == L'\0') return std::unexpected(Error("%USERPROFILE% is not defined"));
  return utf8(profile);
}

// The known folder, wherever the user has moved it.
Result<std::string> downloadsFolder() {
  wchar_t* path = nullptr;
  HRESULT result = ::SHGetKnownFolderPath(FOLDERID_Downloads, KF_FLAG_DEFAULT, nullptr, &path);
  std::string folder = SUCCEEDED(result) ? utf8(path) : std::string();
  ::CoTaskMemFree(path);
  if (folder.empty()) return std::unexpected(Error("the Downloads folder is not known"));
  return folder;
}

}  // namespace qm::report
