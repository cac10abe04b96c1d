// Stands in for a browser in the window's tests: writes its arguments, one a line, to the
// file named by QM_STAND_IN_RECORD; while the file named by QM_STAND_IN_OPEN exists the
// "page" counts as open: it is made at the start and removed after QM_STAND_IN_MS
// milliseconds, when the program ends.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>
#ifdef _WIN32
#include <windows.h>
// After windows.h, whose types it uses.
#include <shellapi.h>
#endif

namespace fs = std::filesystem;

namespace {

// The arguments as the system's own parser reads them; UTF-8 paths on Windows.
std::vector<fs::path> arguments(int argc, char** argv) {
#ifdef _WIN32
  (void)argc;
  (void)argv;
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<fs::path> result(wide + 1, wide + count);
  ::LocalFree(wide);
  return result;
#else
  return {argv + 1, argv + argc};
#endif
}

}  // namespace

int main(int argc, char** argv) {
  const char* record = std::getenv("QM_STAND_IN_RECORD");
  const char* open = std::getenv("QM_STAND_IN_OPEN");
  const char* ms = std::getenv("QM_STAND_IN_MS");
  if (record == nullptr) return 2;
  if (open != nullptr) std::ofstream(open) << "open";
  {
    fs::path part = std::string(record) + ".part";
    std::ofstream out(part, std::ios::binary);
    for (const fs::path& argument : arguments(argc, argv)) {
      std::u8string text = argument.u8string();
      out.write(reinterpret_cast<const char*>(text.data()), static_cast<std::streamsize>(text.size())) << '\n';
    }
    out.close();
    std::error_code ignored;  // the test may be over and its folder gone
    fs::rename(part, record, ignored);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(ms != nullptr ? std::atoi(ms) : 0));
  std::error_code ignored;
  if (open != nullptr) fs::remove(open, ignored);
  return 0;
}
