#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <atomic>
#include <cstdio>

#include "cli/console.h"

namespace qm::cli {
namespace {

std::atomic<bool> gInterrupted{false};

// Runs on a thread of the system's own. The first Ctrl-C or Ctrl-Break is ours; a second
// one goes on to the default handler, which ends the program.
BOOL WINAPI onConsoleControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  return gInterrupted.exchange(true) ? FALSE : TRUE;
}

}  // namespace

std::FILE* takeStandardOutput() {
  // The output is UTF-8 everywhere: a console shows it as such, a file or pipe gets the bytes.
  ::SetConsoleOutputCP(CP_UTF8);
  std::fflush(stdout);
  int kept = ::_dup(_fileno(stdout));
  if (kept < 0) return nullptr;
  if (::_dup2(_fileno(stderr), _fileno(stdout)) < 0) {
    ::_close(kept);
    return nullptr;
  }
  std::FILE* out = ::_fdopen(kept, "w");
  if (out == nullptr) ::_close(kept);
  return out;
}

bool standardErrorIsTerminal() {
  // _isatty also says yes for the NUL device; only a console has a console mode.
  DWORD mode = 0;
  return ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

void watchInterrupt() { ::SetConsoleCtrlHandler(onConsoleControl, TRUE); }

bool interrupted() { return gInterrupted.load(); }

}  // namespace qm::cli
