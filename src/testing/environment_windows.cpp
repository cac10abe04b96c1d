#include <cstdlib>

#include "base/utf8.h"
#include "testing/environment.h"

namespace qm {

// The C runtime's copy of the environment, which getenv and _wgetenv read; an
// empty value removes the variable. Names and values are UTF-8, given to the
// runtime as UTF-16 so that any name survives.
void setEnvironmentVariable(const std::string& name, const std::optional<std::string>& value) {
  auto wide = [](const std::string& text) {
    std::u16string utf16 = utf8ToUtf16(text).value_or(u"");
    return std::wstring(utf16.begin(), utf16.end());
  };
  ::_wputenv_s(wide(name).c_str(), value ? wide(*value).c_str() : L"");
}

}  // namespace qm
