#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/cancel.h"
#include "base/error.h"

namespace qm {

// The Windows program's window: the page served on 127.0.0.1 as in the browser mode, shown
// by Microsoft Edge in app mode, or by the default browser where Edge cannot be found.
// These are the decisions; the system's parts are handed in, so that a test can drive them.

using PageClock = std::chrono::steady_clock;

struct PageWatchTimes {
  std::chrono::milliseconds FirstVisit = std::chrono::minutes(2);  // for the page to open at all
  std::chrono::milliseconds Away = std::chrono::seconds(15);       // a reload closes and reopens the stream
};

// Tells from the number of open event streams over time when the page is gone: it never
// opened within FirstVisit, or it opened and then no stream was open for Away.
class PageWatch {
 public:
  PageWatch(PageWatchTimes times, PageClock::time_point start) : times_(times), since_(start) {}

  // The number of open streams at `now`; true once the page counts as gone.
  [[nodiscard]] bool Gone(size_t openStreams, PageClock::time_point now);
  // True once a stream was seen open.
  [[nodiscard]] bool Seen() const { return seen_; }

 private:
  PageWatchTimes times_;
  PageClock::time_point since_;  // of the start, or of the last time a stream was open
  bool seen_ = false;
};

// Edge's arguments for the page: an app window of 1200 × 800 with its own profile in the data folder.
[[nodiscard]] std::vector<std::string> edgeAppArguments(const std::string& pageURL, const std::string& dataDir);

struct PageWindowParts {
  std::string PageURL;
  std::string DataDir;
  std::function<std::optional<std::string>()> FindEdge;       // Edge's msedge.exe, if installed
  std::function<Status(const std::string& url)> OpenAddress;  // in the default browser
  std::function<size_t()> OpenStreams;                        // the page's event streams now open
  CancelToken Stop;                                           // the program is told to end
  PageWatchTimes Times;
  std::chrono::milliseconds Poll = std::chrono::milliseconds(250);
};

enum class PageWindowEnd {
  EdgeClosed,  // the app window of Edge was closed
  PageGone,    // the page in some browser was closed
  Stopped,     // the program was told to end
};

// Shows the page and returns when it was closed. Edge in app mode when it can be found and
// started; its exit ends the window, unless the page stays open (an Edge that was already
// running with this profile took the page over): then, and without Edge, the page's event
// streams tell when it is gone. Fails only when no browser at all could be started.
[[nodiscard]] Result<PageWindowEnd> showPageWindow(const PageWindowParts& parts);

}  // namespace qm
