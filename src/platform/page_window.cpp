#include "platform/page_window.h"

#include <cstdio>

#include "base/path_text.h"
#include "platform/child_process.h"

namespace qm {

namespace {

// Waits until the page is gone or the program is told to end.
PageWindowEnd watchPage(const PageWindowParts& parts, PageWatch& watch) {
  while (!watch.Gone(parts.OpenStreams(), PageClock::now())) {
    if (!sleepFor(parts.Stop, parts.Poll)) return PageWindowEnd::Stopped;
  }
  return PageWindowEnd::PageGone;
}

// Edge in app mode; nullopt when it cannot be found or started.
std::optional<ChildProcess> startEdge(const PageWindowParts& parts) {
  std::optional<std::string> edge = parts.FindEdge();
  if (!edge) return std::nullopt;
  auto started = ChildProcess::Start(*edge, edgeAppArguments(parts.PageURL, parts.DataDir));
  if (!started) {
    std::fprintf(stderr, "[warn] Microsoft Edge: %s\n", started.error().Message().c_str());
    return std::nullopt;
  }
  return std::move(*started);
}

}  // namespace

bool PageWatch::Gone(size_t openStreams, PageClock::time_point now) {
  if (openStreams > 0) {
    seen_ = true;
    since_ = now;
    return false;
  }
  return now - since_ >= (seen_ ? times_.Away : times_.FirstVisit);
}

std::vector<std::string> edgeAppArguments(const std::string& pageURL, const std::string& dataDir) {
  return {
      "--app=" + pageURL,
      "--user-data-dir=" + utf8FromPath(pathFromUtf8(dataDir) / "edge-profile"),
      "--window-size=1200,800",
  };
}

Result<PageWindowEnd> showPageWindow(const PageWindowParts& parts) {
  if (std::optional<ChildProcess> edge = startEdge(parts)) {
    PageWatch watch(parts.Times, PageClock::now());
    while (!edge->WaitFor(parts.Poll)) {
      (void)watch.Gone(parts.OpenStreams(), PageClock::now());
      if (parts.Stop.stop_requested()) return PageWindowEnd::Stopped;
    }
    // The window showed the page and took it along when it closed.
    if (watch.Seen() && parts.OpenStreams() == 0) return PageWindowEnd::EdgeClosed;
    PageWatch handedOver(parts.Times, PageClock::now());
    return watchPage(parts, handedOver);
  }
  if (auto opened = parts.OpenAddress(parts.PageURL); !opened) return std::unexpected(opened.error());
  PageWatch watch(parts.Times, PageClock::now());
  return watchPage(parts, watch);
}

}  // namespace qm
