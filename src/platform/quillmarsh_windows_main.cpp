// The Windows program: the page served on 127.0.0.1 as in the browser mode and shown as an
// app window of Microsoft Edge (the default browser without it); it ends when that window
// closes, as the desktop window does.
#include <cstdio>

#include "app/app_dir.h"
#include "platform/app_paths.h"
#include "platform/desktop_services.h"
#include "platform/page_window.h"
#include "platform/process_launch.h"
#include "platform/served_app.h"

int main() {
  qm::DesktopServices services([](const std::string&) -> qm::Result<std::optional<std::string>> {
    return std::unexpected(qm::Error("フォルダ選択ダイアログはまだありません。出力先のパスを直接入力してください。"));
  });
  // Chosen once: Edge keeps its profile in the same folder.
  std::string dataDir = qm::resolveAppDir();
  qm::ServedApp served({
      .ResolveDataDir = [dataDir] { return dataDir; },
      .FeedbackURL = QM_FEEDBACK_URL,
      .Platform = &services,
  });
  if (auto started = served.Start(); !started) {
    std::fprintf(stderr, "Error: %s\n", started.error().Message().c_str());
    return 2;
  }

  qm::PageWindowParts window;
  window.PageURL = served.PageURL();
  window.DataDir = dataDir;
  window.FindEdge = qm::findEdge;
  window.OpenAddress = qm::openAddress;
  window.OpenStreams = [&served] { return served.OpenStreams(); };
  auto shown = qm::showPageWindow(window);
  if (!shown) std::fprintf(stderr, "Error: %s\n", shown.error().Message().c_str());
  served.Stop();
  return shown ? 0 : 2;
}
