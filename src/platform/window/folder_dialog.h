#pragma once

#include <gtk/gtk.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/error.h"

namespace qm {

// Shows GTK's folder chooser from other threads: each request is carried to
// the thread that runs GTK, and the asking thread waits for the choice.
class GtkFolderChooser {
 public:
  // `parent` may be null (the browser mode has no window). Runs on the GTK thread.
  explicit GtkFolderChooser(GtkWindow* parent) : parent_(parent) {}
  ~GtkFolderChooser();
  GtkFolderChooser(const GtkFolderChooser&) = delete;
  GtkFolderChooser& operator=(const GtkFolderChooser&) = delete;

  // Any thread but the GTK thread; nullopt when the user cancelled.
  Result<std::optional<std::string>> Choose(const std::string& title);
  // Fails every waiting request and every later one: GTK will not answer them any more.
  void Close();

  struct Request;

 private:
  GtkWindow* parent_;
  std::mutex mutex_;
  bool closed_ = false;
  std::vector<std::shared_ptr<Request>> waiting_;
};

// GTK started on a thread of its own on the first request, for the browser
// mode, which has no window: without a display every request fails with
// noDisplayError().
class LazyGtkFolderChooser {
 public:
  LazyGtkFolderChooser() = default;
  ~LazyGtkFolderChooser();
  LazyGtkFolderChooser(const LazyGtkFolderChooser&) = delete;
  LazyGtkFolderChooser& operator=(const LazyGtkFolderChooser&) = delete;

  Result<std::optional<std::string>> Choose(const std::string& title);
  // Ends the GTK thread; later requests fail.
  void Close();

 private:
  enum class State { NotStarted, Starting, Running, NoDisplay, Closed };
  void runGtk();

  std::mutex mutex_;
  std::condition_variable changed_;
  State state_ = State::NotStarted;
  GMainLoop* loop_ = nullptr;
  std::unique_ptr<GtkFolderChooser> chooser_;
  std::thread thread_;
};

}  // namespace qm
