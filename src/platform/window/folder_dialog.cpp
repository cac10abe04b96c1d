/*
 * Carries folder-chooser requests from other threads to the thread running GTK, blocking each
 * asker until its answer arrives. Choose queues showChooser with a shared Request, the dialog's
 * response settles it, and Close settles every waiting request with an error. LazyGtkFolderChooser
 * starts GTK and a main loop on its own thread at the first Choose, records the outcome in state_,
 * and hands later requests to the chooser built there.
 */
#include "platform/window/folder_dialog.h"

#include <algorithm>

#include "platform/desktop_services.h"

namespace qm {

struct GtkFolderChooser::Request {
  GtkWindow* Parent = nullptr;
  std::string Title;
  std::mutex Mutex;
  std::condition_variable Done;
  std::optional<Result<std::optional<std::string>>> Answer;

  // Only the first answer counts, so a dialog response after Close has already failed the request
  // is dropped.
  void Settle(Result<std::optional<std::string>> value) {
    {
      std::lock_guard lock(Mutex);
      if (Answer) return;
      Answer = std::move(value);
    }
    Done.notify_all();
  }
};

namespace {

void onResponse(GtkNativeDialog* dialog, gint response, gpointer data) {
  // This heap copy of the shared pointer, made in showChooser, keeps the Request alive until the
  // response, even after Choose has returned.
  auto* request = static_cast<std::shared_ptr<GtkFolderChooser::Request>*>(data);
  std::optional<std::string> chosen;
  // Any other response, such as cancelling, leaves chosen empty, which the asker reads as
  // cancelled.
  if (response == GTK_RESPONSE_ACCEPT) {
    if (gchar* path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
      chosen = path;
      g_free(path);
    }
  }
  (*request)->Settle(chosen);
  delete request;
  g_object_unref(dialog);
}

// On the GTK thread: shows the chooser; the answer comes through onResponse.
gboolean showChooser(gpointer data) {
  auto* request = static_cast<std::shared_ptr<GtkFolderChooser::Request>*>(data);
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new((*request)->Title.c_str(), (*request)->Parent,
                                                             GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, nullptr, nullptr);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  g_signal_connect(dialog, "response", G_CALLBACK(onResponse), new std::shared_ptr(*request));
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
  return G_SOURCE_REMOVE;
}

// Frees the idle source's copy once showChooser has run or the source is dropped.
void forgetRequest(gpointer data) { delete static_cast<std::shared_ptr<GtkFolderChooser::Request>*>(data); }

Error dialogClosedError() { return Error("フォルダ選択ダイアログを表示できません（画面が閉じられました）"); }

}  // namespace

GtkFolderChooser::~GtkFolderChooser() { Close(); }

Result<std::optional<std::string>> GtkFolderChooser::Choose(const std::string& title) {
  auto request = std::make_shared<Request>();
  request->Parent = parent_;
  request->Title = title;
  {
    std::lock_guard lock(mutex_);
    // After Close, requests fail at once instead of waiting for a GTK thread that no longer
    // answers.
    if (closed_) return std::unexpected(dialogClosedError());
    waiting_.push_back(request);
  }
  // Queued for the GTK thread; it must never run on this one.
  g_idle_add_full(G_PRIORITY_DEFAULT, showChooser, new std::shared_ptr(request), forgetRequest);
  std::unique_lock lock(request->Mutex);
  // Waits on the request's own mutex, not mutex_, so Close can settle it meanwhile.
  request->Done.wait(lock, [&] { return request->Answer.has_value(); });
  auto answer = std::move(*request->Answer);
  lock.unlock();
  std::lock_guard listLock(mutex_);
  std::erase(waiting_, request);
  return answer;
}

void GtkFolderChooser::Close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  for (auto& request : waiting_) request->Settle(std::unexpected(dialogClosedError()));
}

LazyGtkFolderChooser::~LazyGtkFolderChooser() { Close(); }

Result<std::optional<std::string>> LazyGtkFolderChooser::Choose(const std::string& title) {
  GtkFolderChooser* chooser = nullptr;
  {
    std::unique_lock lock(mutex_);
    if (state_ == State::NotStarted) {
      state_ = State::Starting;
      thread_ = std::thread([this] { runGtk(); });
    }
    // A caller arriving while another starts GTK waits rather than starting a second thread.
    changed_.wait(lock, [this] { return state_ != State::Starting; });
    if (state_ == State::NoDisplay) return std::unexpected(noDisplayError());
    if (state_ == State::Closed) return std::unexpected(dialogClosedError());
    chooser = chooser_.get();
  }
  // The chooser lives until Close(), which fails this request before ending GTK.
  return chooser->Choose(title);
}

void LazyGtkFolderChooser::Close() {
  {
    std::unique_lock lock(mutex_);
    // Waiting out Starting keeps runGtk from publishing Running after Closed is set.
    changed_.wait(lock, [this] { return state_ != State::Starting; });
    if (state_ == State::Running) {
      chooser_->Close();
      // Quitting through the loop itself also works when it has not begun running yet.
      g_idle_add(
          [](gpointer loop) {
            g_main_loop_quit(static_cast<GMainLoop*>(loop));
            return G_SOURCE_REMOVE;
          },
          loop_);
    }
    // Set after NoDisplay too, so later requests report the closed error.
    state_ = State::Closed;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void LazyGtkFolderChooser::runGtk() {
  if (!gtk_init_check(nullptr, nullptr)) {
    {
      std::lock_guard lock(mutex_);
      state_ = State::NoDisplay;
    }
    changed_.notify_all();
    return;
  }
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  {
    std::lock_guard lock(mutex_);
    loop_ = loop;
    chooser_ = std::make_unique<GtkFolderChooser>(nullptr);
    state_ = State::Running;
  }
  changed_.notify_all();
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
}

}  // namespace qm
