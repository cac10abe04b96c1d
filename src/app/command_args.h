#pragma once

#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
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

  // The argument at `index` read as a `Value`: a text, an integer, a list of texts or a profile.
  template <class Value>
  [[nodiscard]] Result<Value> Decode(size_t index) const {
    if constexpr (std::is_same_v<Value, std::string>) {
      return Text(index);
    } else if constexpr (std::is_same_v<Value, int64_t>) {
      return Integer(index);
    } else if constexpr (std::is_same_v<Value, std::vector<std::string>>) {
      return TextList(index);
    } else {
      static_assert(std::is_same_v<Value, qm::Profile>, "no decoding for this argument type");
      return Profile(index);
    }
  }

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

  // Calls `member` on `target` with one decoded argument for each of its
  // parameters, in order; answers as Call does.
  template <class Target, class... Params>
  Json CallMember(Target& target, Json (Target::*member)(Params...)) const {
    if constexpr (sizeof...(Params) == 0)
      return (target.*member)();  // takes no arguments, ignores any sent
    else
      return [&]<size_t... Index>(std::index_sequence<Index...>) {
        return Call([&](const std::decay_t<Params>&... values) { return (target.*member)(values...); },
                    Decode<std::decay_t<Params>>(Index)...);
      }(std::index_sequence_for<Params...>());
  }

 private:
  [[nodiscard]] Result<const Json*> at(size_t index) const;
  [[nodiscard]] std::string badArguments(const Error& error) const;

  std::string_view method_;
  const Json& args_;
};

}  // namespace qm
