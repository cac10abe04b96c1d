/*
 * Parses the browser mode's command line into WebOptions, accepting "--name value" and
 * "--name=value" for three known names and failing on the first bad argument. A later repeat of an
 * option overrides the earlier one.
 */
#include "platform/web_options.h"

#include <charconv>

namespace qm {
namespace {

Result<int> parsePort(std::string_view text) {
  int port = -1;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
  // from_chars accepts a leading '-', so "-1" parses and is refused by the range check; "80x"
  // stops early and fails the end check.
  if (ec != std::errc() || end != text.data() + text.size() || port < 0 || port > 65535) {
    return std::unexpected(Error("--port needs a number from 0 to 65535, not \"" + std::string(text) + "\""));
  }
  return port;
}

}  // namespace

Result<WebOptions> parseWebOptions(std::span<const std::string_view> args) {
  WebOptions options;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string_view name = args[i];
    std::optional<std::string_view> value;
    // Only an argument beginning with "--" is split, at its first '=', so "--data-dir=/d=e" gives
    // the folder "/d=e".
    if (size_t equals = name.find('='); name.starts_with("--") && equals != std::string_view::npos) {
      value = name.substr(equals + 1);
      name = name.substr(0, equals);
    }
    if (name != "--port" && name != "--data-dir" && name != "--feedback-url") {
      return std::unexpected(Error("unknown option \"" + std::string(name) + "\""));
    }
    if (!value) {
      if (i + 1 >= args.size()) return std::unexpected(Error(std::string(name) + " needs a value"));
      value = args[++i];
    }
    if (name == "--port") {
      auto port = parsePort(*value);
      if (!port) return std::unexpected(port.error());
      options.Port = *port;
    } else if (name == "--data-dir") {
      // An empty folder would put the stores at the top of the file system.
      if (value->empty()) return std::unexpected(Error("--data-dir is empty"));
      options.DataDir = std::string(*value);
    } else {
      options.FeedbackURL = std::string(*value);
    }
  }
  return options;
}

}  // namespace qm
