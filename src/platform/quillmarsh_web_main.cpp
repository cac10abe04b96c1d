// The browser mode: the application without a window, its page served on
// 127.0.0.1 until SIGINT or SIGTERM.
#include <csignal>
#include <cstdio>
#include <string_view>
#include <vector>

#include "app/app.h"
#include "app/app_dir.h"
#include "platform/desktop_services.h"
#include "platform/event_hub.h"
#include "platform/web_options.h"
#include "platform/web_server.h"
#ifdef QM_WITH_WINDOW
#include "platform/window/folder_dialog.h"
#endif

namespace {

int fail(const qm::Error& error) {
  std::fprintf(stderr, "Error: %s\n", error.Message().c_str());
  return 2;
}

// Blocks the stop signals in every thread started after this, so that only sigwait sees them.
sigset_t blockStopSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  return signals;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> arguments(argv + 1, argv + argc);
  auto options = qm::parseWebOptions(arguments);
  if (!options) return fail(options.error());
  auto token = qm::newAccessToken();
  if (!token) return fail(token.error());

  sigset_t stopSignals = blockStopSignals();

#ifdef QM_WITH_WINDOW
  qm::LazyGtkFolderChooser chooser;
  qm::DesktopServices services([&chooser](const std::string& title) { return chooser.Choose(title); });
#else
  qm::DesktopServices services([](const std::string&) -> qm::Result<std::optional<std::string>> {
    return std::unexpected(qm::noDisplayError());
  });
#endif

  qm::App app;
  qm::CancelSource stop;
  qm::EventHub events;
  qm::WebServer server({
      .Port = options->Port,
      .Token = *token,
      .Dispatch = [&app](std::string_view method, const qm::Json& args) { return app.Dispatch(method, args); },
      .Events = &events,
  });

  auto dataDir = options->DataDir;
  app.Startup(qm::AppContext{
      .Stop = stop.Token(),
      .Emitter = &events,
      .Platform = &services,
      .ResolveDataDir = [dataDir] { return dataDir ? *dataDir : qm::resolveAppDir(); },
      .FeedbackURL = options->FeedbackURL.value_or(QM_FEEDBACK_URL),
  });

  if (auto started = server.Start(); !started) {
    app.Shutdown();
    return fail(started.error());
  }
  std::printf("[info] url: %s\n", server.PageURL().c_str());
  std::fflush(stdout);

  int signal = 0;
  sigwait(&stopSignals, &signal);

  // As when the window closes: the run under way stops and finishes, its
  // last events still reach the listeners, then the server ends.
  stop.Cancel();
#ifdef QM_WITH_WINDOW
  chooser.Close();
#endif
  app.Shutdown();
  server.Stop();
  return 0;
}
