/*
 * Finds programs on a colon-separated search path and starts them detached through a double fork,
 * and showFolder and openAddress hand xdg-open a checked folder or web address. The intermediate
 * child forks the grandchild that runs the program and exits at once, and the parent reaps only
 * that child. A close-on-exec pipe carries back the errno of a failed fork or exec, while a
 * successful exec closes it silently.
 */
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "platform/bridge_core.h"
#include "platform/process_launch.h"

extern char** environ;

namespace qm {

namespace fs = std::filesystem;

std::optional<std::string> findProgram(std::string_view program, std::string_view searchPath) {
  auto executable = [](const std::string& path) { return access(path.c_str(), X_OK) == 0; };
  if (program.find('/') != std::string_view::npos) {
    std::string path(program);
    return executable(path) ? std::optional(path) : std::nullopt;
  }
  while (true) {
    size_t colon = searchPath.find(':');
    std::string_view dir = searchPath.substr(0, colon);
    // An empty entry, as from "a::b" or a leading ':', means the current folder, so the bare name
    // is tried as it is.
    std::string candidate = dir.empty() ? std::string(program) : std::string(dir) + "/" + std::string(program);
    if (executable(candidate)) return candidate;
    if (colon == std::string_view::npos) return std::nullopt;
    searchPath.remove_prefix(colon + 1);
  }
}

namespace {

// Reads the errno that the grandchild reports when exec failed; 0 when the
// pipe closed without a word because exec succeeded.
int readExecError(int fd) {
  int code = 0;
  ssize_t got;
  do {
    got = read(fd, &code, sizeof code);
  } while (got < 0 && errno == EINTR);
  return got == sizeof code ? code : 0;
}

}  // namespace

Status launchDetached(std::string_view program, const std::string& argument) {
  const char* pathVariable = std::getenv("PATH");
  auto path = findProgram(program, pathVariable ? pathVariable : "/usr/local/bin:/usr/bin:/bin");
  if (!path) return std::unexpected(systemError("start", program, ENOENT));

  // Everything the children use is prepared here: after fork only
  // async-signal-safe calls are allowed.
  char* const argv[] = {const_cast<char*>(path->c_str()), const_cast<char*>(argument.c_str()), nullptr};
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return std::unexpected(systemError("start", program, errno));
  // The program's own chatter must not mix with the application's log lines.
  int quiet = open("/dev/null", O_RDWR | O_CLOEXEC);

  pid_t child = fork();
  if (child < 0) {
    int code = errno;
    close(report[0]);
    close(report[1]);
    if (quiet >= 0) close(quiet);
    return std::unexpected(systemError("start", program, code));
  }
  if (child == 0) {
    close(report[0]);
    pid_t grandchild = fork();
    if (grandchild == 0) {
      // If /dev/null could not be opened, the program keeps the inherited streams.
      if (quiet >= 0) {
        dup2(quiet, STDIN_FILENO);
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
      }
      execve(argv[0], argv, environ);
      int code = errno;
      (void)!write(report[1], &code, sizeof code);
      _exit(127);
    }
    if (grandchild < 0) {
      int code = errno;
      (void)!write(report[1], &code, sizeof code);
    }
    // _exit skips the atexit handlers and stdio buffers copied from the parent; the orphaned
    // grandchild is never waited for here.
    _exit(0);
  }

  // The parent must drop its write end, or the read below would never see end of file after a
  // successful exec.
  close(report[1]);
  if (quiet >= 0) close(quiet);
  int status;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
  // By now the intermediate child's copy is closed, so this blocks only until the grandchild execs
  // or reports an error.
  int code = readExecError(report[0]);
  close(report[0]);
  if (code != 0) return std::unexpected(systemError("start", *path, code));
  return {};
}

Status showFolder(const std::string& path) {
  Result<fs::path> folder = folderToShow(path, path);
  if (!folder) return std::unexpected(folder.error());
  return launchDetached("xdg-open", folder->string());
}

Status openAddress(const std::string& url) {
  if (!isWebAddress(url)) return std::unexpected(Error("開けないアドレスです: " + url));
  return launchDetached("xdg-open", url);
}

}  // namespace qm
