#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/error.h"

namespace qm::cli {

// The exit statuses of quillmarsh-cli.
inline constexpr int kExitNothingToReport = 0;
inline constexpr int kExitProblems = 1;  // problems found (new ones with --fail-on new)
// Bad arguments, unknown profile, bad data folder, run error, a run not stored in full, lost output.
inline constexpr int kExitNotMade = 2;
inline constexpr int kExitInterrupted = 130;  // Ctrl-C: the run is stored as stopped by the user

enum class Command { Help, List, Run, History };
enum class OutputFormat { Text, Json, Markdown };
enum class FailOn { Problems, New, Never };

struct Options {
  Command Cmd = Command::Help;
  std::string Profile;                 // an id or an exact name (run, history)
  std::optional<std::string> DataDir;  // the window's data folder when absent
  OutputFormat Format = OutputFormat::Text;
  FailOn Fail = FailOn::Problems;
};

// The arguments after the program's name; the error says what is wrong with them.
[[nodiscard]] Result<Options> parseOptions(std::span<const std::string_view> args);

// How to call the program, for --help and after a mistake.
[[nodiscard]] std::string_view usageText();

}  // namespace qm::cli
