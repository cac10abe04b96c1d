#include <windows.h>
// After windows.h, whose types it uses.
#include <shellapi.h>

#include "stand_in_arguments.h"

std::vector<std::filesystem::path> standInArguments(int /*argc*/, char** /*argv*/) {
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::filesystem::path> result(wide + 1, wide + count);
  ::LocalFree(wide);
  return result;
}
