#include "platform/windows_command_line.h"

namespace qm {

std::string quoteWindowsArgument(std::string_view argument) {
  if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string_view::npos) {
    return std::string(argument);
  }
  std::string quoted = "\"";
  size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes count only before a quote: there each stands for itself doubled.
    quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  // The closing quote follows: the trailing backslashes are doubled.
  quoted.append(backslashes * 2, '\\');
  quoted += '"';
  return quoted;
}

std::string windowsCommandLine(const std::string& program, const std::vector<std::string>& arguments) {
  // The program's name is read by other rules (no escapes): it is only ever quoted whole.
  std::string line = "\"" + program + "\"";
  for (const std::string& argument : arguments) line += " " + quoteWindowsArgument(argument);
  return line;
}

}  // namespace qm
