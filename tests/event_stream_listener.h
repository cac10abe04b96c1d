#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "model/json.h"
#include "testing/loopback_client.h"

namespace qm {

// One server-sent event as a listener received it.
struct StreamEvent {
  std::string Name;
  Json Payload;
  bool operator==(const StreamEvent&) const = default;
};

// Listens to a browser-mode event stream on a thread of its own until
// `enough` says so (then it hangs up) or the server ends the stream.
class EventStreamListener {
 public:
  using Enough = std::function<bool(const std::vector<StreamEvent>&)>;

  EventStreamListener(int port, const std::string& token, Enough enough, HeaderList headers = {}) {
    thread_ = std::thread([this, port, token, enough = std::move(enough), headers = std::move(headers)] {
      LoopbackRequest request("GET", "/api/events?token=" + token, headers);
      request.Deadline = std::chrono::seconds(120);
      auto response = streamRequest(port, request, [&](std::string_view data) {
        std::lock_guard lock(mutex_);
        text_.append(data);
        changed_.notify_all();
        return !enough(events());
      });
      std::lock_guard lock(mutex_);
      status_ = response.Status;
      closed_ = true;
      changed_.notify_all();
    });
  }
  ~EventStreamListener() { thread_.join(); }
  EventStreamListener(const EventStreamListener&) = delete;
  EventStreamListener& operator=(const EventStreamListener&) = delete;

  // True once the server has taken the listener on (its first comment came).
  bool WaitUntilListening() {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(60),
                      [this] { return closed_ || text_.find(": listening") != std::string::npos; });
    return !closed_;
  }

  // The events received, once the listener hung up or the stream ended.
  std::vector<StreamEvent> WaitForEnd() {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(120), [this] { return closed_; });
    return events();
  }

  // The HTTP status of the stream, 0 when it broke off.
  int Status() {
    std::lock_guard lock(mutex_);
    return status_;
  }

 private:
  // Complete "event:"/"data:" frames in order; comments are left out.
  std::vector<StreamEvent> events() const {
    static const std::regex frame(R"(event: ([^\n]*)\ndata: ([^\n]*)\n\n)");
    std::vector<StreamEvent> parsed;
    for (std::sregex_iterator it(text_.begin(), text_.end(), frame), end; it != end; ++it) {
      auto payload = parseJson((*it)[2].str());
      parsed.push_back({(*it)[1].str(), payload ? *payload : Json("unreadable: " + (*it)[2].str())});
    }
    return parsed;
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::string text_;
  bool closed_ = false;
  int status_ = 0;
  std::thread thread_;
};

// Enough once `count` events came.
inline EventStreamListener::Enough afterEvents(size_t count) {
  return [count](const std::vector<StreamEvent>& events) { return events.size() >= count; };
}

}  // namespace qm
