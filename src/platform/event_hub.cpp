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
  std::lock_guard lock(mutex_);
  for (auto& listener : listeners_) {
    {
      std::lock_guard listenerLock(listener->mutex_);
      listener->frames_.push_back(frame);
    }
    listener->wakeup_.notify_one();
  }
}

std::shared_ptr<EventHub::Listener> EventHub::Listen() {
  auto listener = std::make_shared<Listener>();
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
    listener->wakeup_.notify_all();
  }
}

size_t EventHub::ListenerCount() {
  std::lock_guard lock(mutex_);
  return listeners_.size();
}

EventHub::Listener::Outcome EventHub::Listener::Next(std::string& frame, std::chrono::milliseconds idle) {
  std::unique_lock lock(mutex_);
  wakeup_.wait_for(lock, idle, [this] { return closed_ || !frames_.empty(); });
  if (!frames_.empty()) {
    frame = std::move(frames_.front());
    frames_.pop_front();
    return Outcome::Event;
  }
  return closed_ ? Outcome::Closed : Outcome::Idle;
}

}  // namespace qm
