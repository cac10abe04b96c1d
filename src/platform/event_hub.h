#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ports/event_emitter.h"

namespace qm {

// One server-sent event: "event: <name>", "data: <payload JSON>" and a blank line.
[[nodiscard]] std::string serverSentEvent(std::string_view name, const Json& payload);

// Hands every emitted event to each listener of the event stream, in the
// order of emission. Listeners come and go; closing wakes them all so that
// they end after the events they already hold. Nobody waits on a listener: it
// calls its wake-up function when there is something to take.
class EventHub : public ports::EventEmitter {
 public:
  class Listener;

  void Emit(const std::string& name, const Json& payload) override;

  // `wake` runs on the emitting (or closing) thread whenever the listener gets
  // an event or the hub closes. It runs under the hub's lock, so that it never
  // runs once Forget() has returned: it must be quick and must not call the hub.
  [[nodiscard]] std::shared_ptr<Listener> Listen(std::function<void()> wake);
  void Forget(const std::shared_ptr<Listener>& listener);
  void Close();
  [[nodiscard]] size_t ListenerCount();
  // After Close(): waits up to `limit` for the listeners to take their last events and leave.
  bool WaitUntilAllLeft(std::chrono::milliseconds limit);

 private:
  std::mutex mutex_;
  std::condition_variable left_;
  std::vector<std::shared_ptr<Listener>> listeners_;
  bool closed_ = false;
};

class EventHub::Listener {
 public:
  enum class Outcome { Events, Idle, Closed };
  explicit Listener(std::function<void()> wake) : wake_(std::move(wake)) {}

  // Appends every event held so far to `frames` (Events); Idle when there is
  // none yet; Closed once the hub is closed and every event was taken.
  Outcome Take(std::string& frames);

 private:
  friend class EventHub;
  const std::function<void()> wake_;
  std::mutex mutex_;
  std::string frames_;
  bool closed_ = false;
};

}  // namespace qm
