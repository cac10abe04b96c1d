// The browser mode: the application without a window, its page served on
// 127.0.0.1 until SIGINT or SIGTERM.
#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <csignal>
#include <cstdio>
#include <string_view>
#include <vector>

#include "app/app_dir.h"
#include "platform/desktop_services.h"
#include "platform/served_app.h"
#include "platform/web_options.h"
#ifdef QM_WITH_WINDOW
#include "platform/window/folder_dialog.h"
#endif

namespace {

int fail(const qm::Error& error) {
  std::fprintf(stderr, "Error: %s\n", error.Message().c_str());
  return 2;
}

// SIGINT and SIGTERM, caught from here on. On POSIX they stay blocked in every
// thread started after this, so that they interrupt no system call there; the
// main thread takes them once it waits.
class StopSignals {
 public:
  StopSignals() {
#ifndef _WIN32
    sigemptyset(&blocked_);
    sigaddset(&blocked_, SIGINT);
    sigaddset(&blocked_, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &blocked_, nullptr);
#endif
  }

  void Wait() {
    signals_.async_wait([](const boost::system::error_code&, int) {});
#ifndef _WIN32
    pthread_sigmask(SIG_UNBLOCK, &blocked_, nullptr);
#endif
    context_.run();
  }

 private:
  boost::asio::io_context context_;
  boost::asio::signal_set signals_{context_, SIGINT, SIGTERM};
#ifndef _WIN32
  sigset_t blocked_;
#endif
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> arguments(argv + 1, argv + argc);
  auto options = qm::parseWebOptions(arguments);
  if (!options) return fail(options.error());

  StopSignals stopSignals;

#ifdef QM_WITH_WINDOW
  qm::LazyGtkFolderChooser chooser;
  qm::DesktopServices services([&chooser](const std::string& title) { return chooser.Choose(title); });
#else
  qm::DesktopServices services([](const std::string&) -> qm::Result<std::optional<std::string>> {
    return std::unexpected(qm::noDisplayError());
  });
#endif

  auto dataDir = options->DataDir;
  qm::ServedApp served({
      .Port = options->Port,
      .ResolveDataDir = [dataDir] { return dataDir ? *dataDir : qm::resolveAppDir(); },
      .FeedbackURL = options->FeedbackURL.value_or(QM_FEEDBACK_URL),
      .Platform = &services,
  });
  if (auto started = served.Start(); !started) return fail(started.error());

  stopSignals.Wait();

#ifdef QM_WITH_WINDOW
  chooser.Close();
#endif
  served.Stop();
  return 0;
}
