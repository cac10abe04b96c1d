/*
 * The POSIX side of the console calls: the real standard output is copied for the program's own
 * use before descriptor 1 is pointed at the standard error, and the first SIGINT only sets a flag.
 */
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <csignal>

#include "cli/console.h"

namespace qm::cli {
namespace {

volatile std::sig_atomic_t gInterrupted = 0;

void onInterrupt(int /*signal*/) { gInterrupted = 1; }

}  // namespace

std::FILE* takeStandardOutput() {
  // The copy lands on descriptor 3 or higher and is closed in any program spawned later.
  int kept = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  if (kept < 0) return nullptr;
  if (::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
    ::close(kept);
    return nullptr;
  }
  std::FILE* out = ::fdopen(kept, "w");
  if (out == nullptr) ::close(kept);
  return out;
}

bool standardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

void watchInterrupt() {
  struct sigaction action{};
  action.sa_handler = onInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;  // a second Ctrl-C ends the program
  ::sigaction(SIGINT, &action, nullptr);
}

bool interrupted() { return gInterrupted != 0; }

}  // namespace qm::cli
