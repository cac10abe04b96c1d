#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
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
// they end after the events they already hold.
class EventHub : public ports::EventEmitter {
 public:
  class Listener;

  void Emit(const std::string& name, const Json& payload) override;

  [[nodiscard]] std::shared_ptr<Listener> Listen();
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
  enum class Outcome { Event, Idle, Closed };
  // Waits up to `idle` for the next event; Closed once the hub is closed and
  // every held event was taken.
  Outcome Next(std::string& frame, std::chrono::milliseconds idle);

 private:
  friend class EventHub;
  std::mutex mutex_;
  std::condition_variable wakeup_;
  std::deque<std::string> frames_;
  bool closed_ = false;
};

}  // namespace qm
