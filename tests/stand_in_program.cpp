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

#include "stand_in_arguments.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  const char* record = std::getenv("QM_STAND_IN_RECORD");
  const char* open = std::getenv("QM_STAND_IN_OPEN");
  const char* ms = std::getenv("QM_STAND_IN_MS");
  if (record == nullptr) return 2;
  if (open != nullptr) std::ofstream(open) << "open";
  {
    fs::path part = std::string(record) + ".part";
    std::ofstream out(part, std::ios::binary);
    for (const fs::path& argument : standInArguments(argc, argv)) {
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
