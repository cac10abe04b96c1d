// quillmarsh-cli: runs saved profiles without the window, for schedulers and CI.
#include <cstdio>
#include <string_view>
#include <vector>

#include "cli/cli_commands.h"
#include "cli/cli_options.h"
#include "cli/console.h"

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
    return kExitNothingToReport;
  }
  std::FILE* out = takeStandardOutput();
  if (out == nullptr) {
    std::perror("quillmarsh-cli: standard output");
    return kExitNotMade;
  }
  watchInterrupt();
  int status = runCommand(*options, out);
  std::fclose(out);
  return status;
}
