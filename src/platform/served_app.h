#pragma once

#include <functional>
#include <string>

#include "app/app.h"
#include "base/cancel.h"
#include "base/error.h"
#include "platform/event_hub.h"
#include "platform/web_server.h"

namespace qm {

// The application behind the browser mode's server: the page and the commands on
// 127.0.0.1 with a fresh token. The browser mode and the Windows program share it.
class ServedApp {
 public:
  struct Options {
    int Port = 0;  // 0: any free port
    std::function<std::string()> ResolveDataDir;
    std::string FeedbackURL;
    PlatformServices* Platform = nullptr;
  };
  explicit ServedApp(Options options);
  ~ServedApp();
  ServedApp(const ServedApp&) = delete;
  ServedApp& operator=(const ServedApp&) = delete;

  // Starts the application, then serves the page; prints "[info] url: ..." once it is served.
  [[nodiscard]] Status Start();
  [[nodiscard]] std::string PageURL() const { return server_.PageURL(); }
  // The page's event streams now open.
  [[nodiscard]] size_t OpenStreams() { return events_.ListenerCount(); }
  // As when the window closes: the run under way stops and finishes, its last events still
  // reach the page, then the server ends.
  void Stop();

 private:
  Options options_;
  App app_;
  CancelSource stop_;
  EventHub events_;
  WebServer server_;
  bool stopped_ = false;
};

}  // namespace qm
