/*
 * Runs the application behind a local web server: Start brings up the application before serving,
 * and Stop cancels the run, shuts the application down, then ends the server, only once.
 */
#include "platform/served_app.h"

#include <cstdio>

namespace qm {

ServedApp::ServedApp(Options options)
    : options_(std::move(options)),
      server_({
          .Port = options_.Port,
          .Token = newAccessToken(),
          .Dispatch = [this](std::string_view method, const Json& args) { return app_.Dispatch(method, args); },
          .Events = &events_,
      }) {}

ServedApp::~ServedApp() { Stop(); }

Status ServedApp::Start() {
  app_.Startup(AppContext{
      .Stop = stop_.Token(),
      .Emitter = &events_,
      .Platform = options_.Platform,
      .ResolveDataDir = options_.ResolveDataDir,
      .FeedbackURL = options_.FeedbackURL,
  });
  if (auto started = server_.Start(); !started) {
    // Undoes the application start so a failed server leaves nothing running; stopped_ then keeps
    // the destructor from repeating it.
    Stop();
    return started;
  }
  std::printf("[info] url: %s\n", server_.PageURL().c_str());
  std::fflush(stdout);
  return {};
}

void ServedApp::Stop() {
  if (stopped_) return;
  stopped_ = true;
  stop_.Cancel();
  app_.Shutdown();
  server_.Stop();
}

}  // namespace qm
