/*
 * Links a cancel source to its parent, and provides a sleep that cancellation cuts short.
 */
#include "base/cancel.h"

#include <condition_variable>
#include <mutex>

namespace qm {

CancelSource::CancelSource(const CancelToken& parent)
    : parentLink_(std::make_unique<std::stop_callback<ForwardStop>>(parent, ForwardStop{source_})) {}

bool sleepFor(const CancelToken& token, std::chrono::nanoseconds duration) {
  std::mutex mutex;
  std::condition_variable_any wakeup;
  std::unique_lock lock(mutex);
  // The predicate is always false, so only the timeout or a stop request ends the wait.
  wakeup.wait_for(lock, token, duration, [] { return false; });
  return !token.stop_requested();
}

}  // namespace qm
