/*
 * Builds the error values that the header declares. Each value holds a shared, read-only node with
 * a message and an optional cause, so copies keep one identity and `Is` compares nodes, not text.
 * `Wrap` prefixes a cause's message, and `systemError` formats "<op> <path>: <reason>".
 */
#include "base/error.h"

#include <cctype>
#include <cstring>

namespace qm {

Error::Error(std::string message) : node_(std::make_shared<Node>(Node{std::move(message), nullptr})) {}

Error Error::WithCause(std::string message, Error cause) {
  Error error(std::move(message));
  // The node made by the constructor only supplied the message. Replacing it gives the result a
  // node of its own that also keeps `cause` reachable through `Cause()`.
  error.node_ = std::make_shared<Node>(Node{error.Message(), std::make_shared<const Error>(std::move(cause))});
  return error;
}

// Example: Wrap("read", an error reading "not found: id abc") gives "read: not found: id abc",
// with the wrapped error as its cause.
Error Error::Wrap(std::string_view what, Error cause) {
  std::string message(what);
  message += ": ";
  message += cause.Message();
  return WithCause(std::move(message), std::move(cause));
}

bool Error::Is(const Error& target) const {
  for (const Error* e = this; e != nullptr; e = e->Cause()) {
    // Compares the shared nodes, not messages, so only a copy of `target` itself or of an error
    // that wraps it can match.
    if (e->node_ == target.node_) return true;
  }
  return false;
}

Error systemError(std::string_view op, std::string_view path, int errnum) {
  return systemError(op, path, std::string(std::strerror(errnum)));
}

Error systemError(std::string_view op, std::string_view path, std::string reason) {
  // Lowercases only the first character, so ENOENT's text "No such file or directory" fits
  // mid-sentence as "no such file or directory".
  if (!reason.empty()) reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
  std::string message(op);
  message += ' ';
  message += path;
  message += ": ";
  message += reason;
  return Error(std::move(message));
}

}  // namespace qm
