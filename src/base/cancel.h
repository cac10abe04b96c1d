#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <stop_token>

namespace qm {

// What a task is handed to notice cancellation.
using CancelToken = std::stop_token;

// A cancellable scope. A child source is also cancelled when its parent is;
// cancelling twice is harmless.
class CancelSource {
 public:
  CancelSource() = default;
  explicit CancelSource(const CancelToken& parent);
  CancelSource(CancelSource&&) noexcept = default;
  CancelSource& operator=(CancelSource&&) noexcept = default;

  void Cancel() { source_.request_stop(); }
  [[nodiscard]] bool Cancelled() const { return source_.stop_requested(); }
  [[nodiscard]] CancelToken Token() const { return source_.get_token(); }
  // Cancels this source when called; stays valid after the source is gone.
  [[nodiscard]] std::function<void()> CancelFunction() const {
    return [source = source_]() mutable { source.request_stop(); };
  }

 private:
  struct ForwardStop {
    std::stop_source Target;
    void operator()() const noexcept { std::stop_source(Target).request_stop(); }
  };
  std::stop_source source_;
  std::unique_ptr<std::stop_callback<ForwardStop>> parentLink_;
};

// Waits for `duration` unless the token is cancelled first. Returns false when
// the wait ended by cancellation.
bool sleepFor(const CancelToken& token, std::chrono::nanoseconds duration);

}  // namespace qm
