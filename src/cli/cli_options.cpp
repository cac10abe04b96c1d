/*
 * Turns the words after the program's name into an Options value, or an Error whose message names
 * the first problem found. The first word picks the command. The remaining words are read left to
 * right: a flag that takes a value uses up the next word, and a bare word becomes the profile.
 * Named values for --format and --fail-on are looked up in small constant tables by one generic
 * helper, so adding a value means adding a table entry. usageText gives the matching help text,
 * exit statuses included.
 */
#include "cli/cli_options.h"

#include <utility>

namespace qm::cli {
namespace {

// One accepted spelling of an option value, paired with the enum value it stands for.
template <class Value>
struct Choice {
  std::string_view Name;
  Value Is;
};

constexpr Choice<OutputFormat> kFormats[] = {
    {"text", OutputFormat::Text}, {"json", OutputFormat::Json}, {"markdown", OutputFormat::Markdown}};
constexpr Choice<FailOn> kFailOns[] = {{"problems", FailOn::Problems}, {"new", FailOn::New}, {"never", FailOn::Never}};

// Searches the fixed-size table from the start, and the first entry whose Name equals `given`
// exactly (case-sensitive) wins. With no match, the error names both the option and the value,
// e.g. "unknown value for --fail-on: always".
template <class Value, size_t N>
Result<Value> choose(std::string_view option, std::string_view given, const Choice<Value> (&choices)[N]) {
  for (const auto& choice : choices) {
    if (choice.Name == given) return choice.Is;
  }
  return std::unexpected(Error("unknown value for " + std::string(option) + ": " + std::string(given)));
}

}  // namespace

std::string_view usageText() {
  return "usage: quillmarsh-cli list [--data-dir DIR]\n"
         "       quillmarsh-cli run PROFILE [--data-dir DIR] [--format text|json|markdown]\n"
         "                                  [--fail-on problems|new|never]\n"
         "       quillmarsh-cli history PROFILE [--data-dir DIR]\n"
         "PROFILE is a profile's id or its exact name.\n"
         "Exit status: 0 nothing to report, 1 problems found, 2 the run or its output could not be made,\n"
         "130 interrupted.\n";
}

Result<Options> parseOptions(std::span<const std::string_view> args) {
  Options options;
  if (args.empty()) return std::unexpected(Error("no command given"));
  std::string_view command = args[0];
  // Help gives back the default Options, whose Cmd is already Help; no word after the help word is
  // looked at.
  if (command == "--help" || command == "-h" || command == "help") return options;
  if (command == "list") {
    options.Cmd = Command::List;
  } else if (command == "run") {
    options.Cmd = Command::Run;
  } else if (command == "history") {
    options.Cmd = Command::History;
  } else {
    return std::unexpected(Error("unknown command: " + std::string(command)));
  }

  bool profileGiven = false;
  for (size_t i = 1; i < args.size(); ++i) {
    std::string_view arg = args[i];
    // --format and --fail-on take values only for run. For list and history they fall through to
    // the unexpected-argument branch, so "history a --format json" is refused at --format.
    bool takesValue = arg == "--data-dir" || (options.Cmd == Command::Run && (arg == "--format" || arg == "--fail-on"));
    if (takesValue) {
      // A value flag given as the last word has nothing to take; checking before ++i keeps the
      // index inside the span.
      if (i + 1 == args.size()) return std::unexpected(Error(std::string(arg) + " needs a value"));
      // The next word is the value whatever it looks like, even if it starts with "-", and the
      // loop then goes past it.
      std::string_view value = args[++i];
      if (arg == "--data-dir") {
        options.DataDir = std::string(value);
      } else if (arg == "--format") {
        auto format = choose(arg, value, kFormats);
        if (!format) return std::unexpected(format.error());
        options.Format = *format;
      } else {
        auto failOn = choose(arg, value, kFailOns);
        if (!failOn) return std::unexpected(failOn.error());
        options.Fail = *failOn;
      }
    } else if (arg.starts_with("-") || profileGiven || options.Cmd == Command::List) {
      // Refuses any other word starting with "-", a second bare word, and any bare word at all for
      // list, which takes no profile.
      return std::unexpected(Error("unexpected argument: " + std::string(arg)));
    } else {
      options.Profile = std::string(arg);
      profileGiven = true;
    }
  }
  // This is checked after the loop, so flags may come before or after the profile. A repeated flag
  // simply overwrites the earlier value.
  if (options.Cmd != Command::List && !profileGiven) return std::unexpected(Error("no PROFILE given"));
  // An explicit empty folder is refused rather than read as absent, which would fall back to the
  // default folder.
  if (options.DataDir && options.DataDir->empty()) return std::unexpected(Error("--data-dir is empty"));
  return options;
}

}  // namespace qm::cli
