#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/error.h"

namespace qm {

// The options of the browser mode.
struct WebOptions {
  int Port = 0;                            // --port N; 0: any free port
  std::optional<std::string> DataDir;      // --data-dir DIR; absent: the data folder rule
  std::optional<std::string> FeedbackURL;  // --feedback-url URL; absent: the build's endpoint

  bool operator==(const WebOptions&) const = default;
};

// Reads the arguments after the program name ("--name value" or "--name=value").
[[nodiscard]] Result<WebOptions> parseWebOptions(std::span<const std::string_view> args);

}  // namespace qm
