#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "base/error.h"
#include "platform/bridge_core.h"
#include "platform/desktop_services.h"
#include "platform/window/folder_dialog.h"
#include "ports/event_emitter.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitWebView WebKitWebView;

namespace qm {

// The application window: a GTK window holding a web view that shows the
// embedded page from app://localhost/ and connects it to the commands.
class AppWindow : public ports::EventEmitter {
 public:
  // Starts GTK and builds the window; fails when GTK cannot start, for
  // example without a display. Call on the thread that will run the window.
  [[nodiscard]] static Result<std::unique_ptr<AppWindow>> Open(CommandDispatcher dispatch);
  ~AppWindow() override;

  // Shows the window and the page, calls `started` once the web view exists,
  // and returns when the window has been closed.
  void Run(const std::function<void()>& started);
  // After Run(): fails waiting folder dialogs and waits for the commands under way.
  void Close();

  void Emit(const std::string& name, const Json& payload) override;
  [[nodiscard]] PlatformServices& Services() { return *services_; }

 private:
  explicit AppWindow(CommandDispatcher dispatch);
  void build();
  void wake();
  void runScripts();

  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::unique_ptr<Bridge> bridge_;
  std::unique_ptr<GtkFolderChooser> chooser_;
  std::unique_ptr<DesktopServices> services_;
  std::atomic<bool> wakePending_{false};
  std::atomic<bool> closed_{false};

  friend struct AppWindowSignals;
};

}  // namespace qm
