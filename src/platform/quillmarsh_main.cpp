// The desktop program: one window showing the page; it ends when the window is closed.
#include <cstdio>

#include "app/app.h"
#include "app/app_dir.h"
#include "platform/window/app_window.h"

int main() {
  qm::App app;
  qm::CancelSource stop;

  auto window =
      qm::AppWindow::open([&app](std::string_view method, const qm::Json& args) { return app.Dispatch(method, args); });
  if (!window) {
    std::fprintf(stderr, "Error: %s\n", window.error().message().c_str());
    return 0;
  }

  (*window)->run([&] {
    app.startup(qm::AppContext{
        .stop = stop.token(),
        .emitter = window->get(),
        .platform = &(*window)->services(),
        .resolveDataDir = [] { return qm::resolveAppDir(); },
        .feedbackURL = QM_FEEDBACK_URL,
    });
  });

  // Closing the window ends the application: a run under way is stopped and
  // finishes before the process exits.
  stop.cancel();
  (*window)->close();
  app.shutdown();
  return 0;
}
