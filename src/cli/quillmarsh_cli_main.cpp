// quillmarsh-cli: runs saved profiles without the window, for schedulers and CI.
#include <cstdio>
#include <string_view>
#include <vector>

#include "cli/cli_commands.h"
#include "cli/cli_options.h"
#include "cli/console.h"

namespace {

// Output that did not all arrive (a full disk, a closed pipe) is no success: the
// reader would take a partial list or summary for the whole. Closes `out` when asked.
int afterOutput(std::FILE* out, int status, bool close) {
  bool lost = std::fflush(out) != 0 || std::ferror(out) != 0;
  if (close && std::fclose(out) != 0) lost = true;
  if (!lost) return status;
  std::fputs("quillmarsh-cli: the output could not be written in full\n", stderr);
  return qm::cli::kExitNotMade;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace qm::cli;
  std::vector<std::string_view> args(argv + 1, argv + argc);
  auto options = parseOptions(args);
  if (!options) {
    std::fprintf(stderr, "quillmarsh-cli: %s\n%.*s", options.error().Message().c_str(),
                 static_cast<int>(usageText().size()), usageText().data());
    return kExitNotMade;
  }
  if (options->Cmd == Command::Help) {
    std::fwrite(usageText().data(), 1, usageText().size(), stdout);
    return afterOutput(stdout, kExitNothingToReport, false);
  }
  std::FILE* out = takeStandardOutput();
  if (out == nullptr) {
    std::perror("quillmarsh-cli: standard output");
    return kExitNotMade;
  }
  watchInterrupt();
  return afterOutput(out, runCommand(*options, out), true);
}
