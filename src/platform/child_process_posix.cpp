/*
 * Starts a program through posix_spawn with its standard input, output and error opened on
 * /dev/null, and keeps its process id in a Handle. waitpid has no time limit, so the exit is found
 * by polling it with WNOHANG. WaitFor repeats that poll, sleeping at most kPollInterval between
 * checks, until its deadline passes. Reap latches the exit, so later calls and the destructor
 * never wait on a pid that was already reaped. The destructor never kills or blocks.
 */
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "platform/child_process.h"

// Passed to posix_spawn, so the child gets the caller's current environment.
extern char** environ;

namespace qm {

namespace {

// waitpid cannot wait with a time limit: the exit is looked for this often.
constexpr std::chrono::milliseconds kPollInterval{20};

}  // namespace

// Pid is written by posix_spawn. Ended is set once and stays true.
struct ChildProcess::Handle {
  pid_t Pid = -1;
  bool Ended = false;

  // Never blocks. waitpid returns 0 while the child runs, and the call is retried when a signal
  // interrupts it.
  bool Reap() {
    if (Ended) return true;
    int status;
    pid_t got;
    do {
      got = ::waitpid(Pid, &status, WNOHANG);
    } while (got < 0 && errno == EINTR);
    // ECHILD means the pid is no longer this process's child to wait for, so it counts as ended.
    // Any other error leaves Ended false, and WaitFor keeps polling.
    Ended = got == Pid || (got < 0 && errno == ECHILD);
    return Ended;
  }
};

Result<ChildProcess> ChildProcess::Start(const std::string& program, const std::vector<std::string>& arguments) {
  // argv[0] is the program path itself. The pointers point into `program` and `arguments`, which
  // outlive the posix_spawn call, and the list must end with nullptr.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Each of fd 0, 1 and 2 is opened read-write on /dev/null in the child only; the caller's
  // descriptors are untouched.
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0);
  }
  auto handle = std::make_unique<Handle>();
  // posix_spawn returns an error number instead of setting errno, so `code` goes straight to
  // systemError.
  int code = ::posix_spawn(&handle->Pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  // Destroyed on both the success and the failure path.
  posix_spawn_file_actions_destroy(&actions);
  if (code != 0) return std::unexpected(systemError("start", program, code));
  return ChildProcess(std::move(handle));
}

ChildProcess::ChildProcess(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
ChildProcess::ChildProcess(ChildProcess&&) noexcept = default;
ChildProcess& ChildProcess::operator=(ChildProcess&&) noexcept = default;

// A moved-from object has a null handle_, so the check keeps its destructor from touching
// anything.
ChildProcess::~ChildProcess() {
  // A program that outlives us is handed to the system then; one that ended is reaped now.
  if (handle_) (void)handle_->Reap();
}

// The object must not be moved-from, since handle_ is used without a check.
bool ChildProcess::WaitFor(std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  // A limit of zero or less still reaps once, so an already ended program yields true.
  while (!handle_->Reap()) {
    auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::milliseconds::zero()) return false;
    // Each sleep is at most 20 ms and never longer than the time left. For a 50 ms limit the
    // sleeps are 20, 20 and 10 ms. A last Reap after the deadline decides the result.
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(left, kPollInterval));
  }
  return true;
}

}  // namespace qm
