#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/ipc.h"
#include "base/error.h"
#include "model/json.h"
#include "model/profile.h"

namespace qm {

// Decodes a command's JSON array of arguments the way the page sends them.
class CommandArgs {
 public:
  CommandArgs(std::string_view method, const Json& args) : method_(method), args_(args) {}

  [[nodiscard]] Result<std::string> Text(size_t index) const;
  [[nodiscard]] Result<int64_t> Integer(size_t index) const;
  [[nodiscard]] Result<std::vector<std::string>> TextList(size_t index) const;
  [[nodiscard]] Result<qm::Profile> Profile(size_t index) const;

  // Calls `command` with the decoded arguments, or answers an INTERNAL
  // envelope naming the first argument that could not be decoded.
  template <class Command, class... Args>
  Json Call(Command&& command, Result<Args>... decoded) const {
    Json failure;
    auto check = [&](const auto& arg) {
      if (!arg && failure.is_null()) failure = errorEnvelope(kCodeInternal, badArguments(arg.error()));
    };
    (check(decoded), ...);
    if (!failure.is_null()) return failure;
    return command(*decoded...);
  }

 private:
  [[nodiscard]] Result<const Json*> at(size_t index) const;
  [[nodiscard]] std::string badArguments(const Error& error) const;

  std::string_view method_;
  const Json& args_;
};

}  // namespace qm
