// The desktop program: one window showing the page; it ends when the window is closed.
#include <cstdio>

#include "app/app.h"
#include "app/app_dir.h"
#include "platform/window/app_window.h"

int main() {
  qm::App app;
  qm::CancelSource stop;

  auto window =
      qm::AppWindow::Open([&app](std::string_view method, const qm::Json& args) { return app.Dispatch(method, args); });
  if (!window) {
    std::fprintf(stderr, "Error: %s\n", window.error().Message().c_str());
    return 0;
  }

  (*window)->Run([&] {
    app.Startup(qm::AppContext{
        .Stop = stop.Token(),
        .Emitter = window->get(),
        .Platform = &(*window)->Services(),
        .ResolveDataDir = [] { return qm::resolveAppDir(); },
        .FeedbackURL = QM_FEEDBACK_URL,
    });
  });

  // Closing the window ends the application: a run under way is stopped and
  // finishes before the process exits.
  stop.Cancel();
  (*window)->Close();
  app.Shutdown();
  return 0;
}
