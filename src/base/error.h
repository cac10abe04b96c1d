#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace qm {

// An error value: a message and, optionally, the error it wraps. Copies share
// identity, so a sentinel can be recognised through any number of wraps.
class Error {
 public:
  explicit Error(std::string message);

  // An error whose message is given in full and which keeps `cause` reachable.
  static Error WithCause(std::string message, Error cause);
  // "what: cause's message", keeping `cause` reachable.
  static Error Wrap(std::string_view what, Error cause);

  [[nodiscard]] const std::string& Message() const { return node_->Message; }
  [[nodiscard]] const Error* Cause() const { return node_->Cause.get(); }

  // True when this error is `target` or wraps it, at any depth.
  [[nodiscard]] bool Is(const Error& target) const;

 private:
  struct Node {
    std::string Message;
    std::shared_ptr<const Error> Cause;
  };
  std::shared_ptr<const Node> node_;
};

template <class T>
using Result = std::expected<T, Error>;
using Status = std::expected<void, Error>;

// An error for a failed system call: "<op> <path>: <reason>", reason from errno.
[[nodiscard]] Error systemError(std::string_view op, std::string_view path, int errnum);
// The same with the reason in the system's own words.
[[nodiscard]] Error systemError(std::string_view op, std::string_view path, std::string reason);

}  // namespace qm
