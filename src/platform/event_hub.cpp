#include "platform/event_hub.h"

#include <algorithm>

namespace qm {

std::string serverSentEvent(std::string_view name, const Json& payload) {
  // A line break would end the field early; event names never hold one.
  std::string cleanName;
  for (char c : name) {
    if (c != '\n' && c != '\r') cleanName += c;
  }
  // Compact JSON has no line breaks, so the payload is one data line.
  return "event: " + cleanName + "\ndata: " + writeJson(payload, JsonStyle::Compact) + "\n\n";
}

void EventHub::Emit(const std::string& name, const Json& payload) {
  std::string frame = serverSentEvent(name, payload);
  // Under the hub's lock, so that every listener holds the events in the same order.
  std::lock_guard lock(mutex_);
  for (auto& listener : listeners_) {
    {
      std::lock_guard listenerLock(listener->mutex_);
      listener->frames_ += frame;
    }
    listener->wake_();
  }
}

std::shared_ptr<EventHub::Listener> EventHub::Listen(std::function<void()> wake) {
  auto listener = std::make_shared<Listener>(std::move(wake));
  std::lock_guard lock(mutex_);
  listener->closed_ = closed_;
  listeners_.push_back(listener);
  return listener;
}

void EventHub::Forget(const std::shared_ptr<Listener>& listener) {
  {
    std::lock_guard lock(mutex_);
    std::erase(listeners_, listener);
  }
  left_.notify_all();
}

bool EventHub::WaitUntilAllLeft(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  return left_.wait_for(lock, limit, [this] { return listeners_.empty(); });
}

void EventHub::Close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  for (auto& listener : listeners_) {
    {
      std::lock_guard listenerLock(listener->mutex_);
      listener->closed_ = true;
    }
    listener->wake_();
  }
}

size_t EventHub::ListenerCount() {
  std::lock_guard lock(mutex_);
  return listeners_.size();
}

EventHub::Listener::Outcome EventHub::Listener::Take(std::string& frames) {
  std::lock_guard lock(mutex_);
  if (!frames_.empty()) {
    frames += frames_;
    frames_.clear();
    return Outcome::Events;
  }
  return closed_ ? Outcome::Closed : Outcome::Idle;
}

}  // namespace qm
