#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/platform_services.h"
#include "base/cancel.h"
#include "model/json.h"
#include "ports/event_emitter.h"

namespace qm {

// What the program entry hands to the application when the window (or the
// browser mode) has started.
struct AppContext {
  CancelToken Stop;                             // cancelled when the application ends
  ports::EventEmitter* Emitter = nullptr;       // where run events go
  PlatformServices* Platform = nullptr;         // folder dialog, file manager
  std::function<std::string()> ResolveDataDir;  // the data folder rule (resolveAppDir by default)
  std::string FeedbackURL;                      // the feedback service endpoint; empty: none
};

// The application object: its public commands are what the page calls.
class App {
 public:
  App();
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Keeps the context, chooses the data folder, prints "[info] appDir: ..." and wires the stores and engines.
  void Startup(AppContext ctx);

  // Runs the command `method` with the JSON array `args` and answers its
  // envelope as JSON text; nullopt when no command has that name.
  std::optional<std::string> Dispatch(std::string_view method, const Json& args);

  // The names of every command, in the order of the command table.
  static std::vector<std::string_view> CommandNames();

  // Cancels a run under way and waits until its finishing step is done.
  void Shutdown();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace qm
