#include <windows.h>

#include "testing/wine.h"

namespace qm {

// Wine's ntdll exports its version; Windows' does not.
bool runningUnderWine() {
  HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace qm
