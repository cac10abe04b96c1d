#include "app/app.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "app/app_dir.h"
#include "app/command_args.h"
#include "app/feedback.h"
#include "app/ipc.h"
#include "app/wiring.h"
#include "base/uuid.h"
#include "engine/crawl_engine.h"
#include "engine/sitemap_engine.h"
#include "store/profile_store.h"
#include "store/run_history_store.h"
#include "store/run_result_store.h"
#include "store/store_errors.h"

namespace qm {
namespace {

constexpr const char* kStoreMissing = "ストアが初期化されていません";
constexpr const char* kEngineMissing = "エンジンが初期化されていません";
constexpr const char* kRunUnderWay = "実行中の処理があります";
constexpr const char* kRunNotFound = "指定された実行IDが見つかりません";
constexpr const char* kFolderDialogTitle = "出力先フォルダを選択";
constexpr int64_t kMaxPageSize = 5000;
constexpr int kHistoryRows = 50;

Json storeErrorEnvelope(const Error& error) { return errorEnvelope(storeErrToIpc(error)); }

// The folder of a report file; a bare file name lies in the working folder ".".
std::string folderOf(const std::string& file) {
  std::filesystem::path folder = std::filesystem::path(file).parent_path();
  return folder.empty() ? "." : folder.string();
}

}  // namespace

// Passes run events on to the page. An end event first takes its run out of
// the active runs, so a start that follows the end event is never refused.
class RunEventRelay : public engine::EventEmitter {
 public:
  explicit RunEventRelay(std::function<void(const std::string&)> runEnded) : runEnded_(std::move(runEnded)) {}
  void setTarget(engine::EventEmitter* target) { target_ = target; }

  void Emit(const std::string& name, const Json& payload) override {
    if (name != "run:progress" && payload.contains("run_id") && payload["run_id"].is_string()) {
      runEnded_(payload["run_id"].get<std::string>());
    }
    if (target_ != nullptr) target_->Emit(name, payload);
  }

 private:
  std::function<void(const std::string&)> runEnded_;
  engine::EventEmitter* target_ = nullptr;
};

struct App::Impl {
  // The application context, the stores and the engines, as the start-up
  // wiring left them. A command may arrive before the wiring is done, so
  // each part is published atomically and read once per command.
  AppContext ctx;
  std::atomic<std::shared_ptr<Wiring>> wiring;

  std::mutex mu;  // guards activeRuns
  std::unordered_map<std::string, CancelSource> activeRuns;

  // A run's thread with the flag it sets as its last step; a finished
  // thread keeps its stack until joined, so the next start joins it.
  struct RunThread {
    std::shared_ptr<std::atomic<bool>> done;
    std::jthread thread;
  };

  CancelSource appStop;               // the application's own stop, a child of ctx.stop
  std::mutex threadsMu;               // guards runThreads
  std::vector<RunThread> runThreads;  // joined when done, at the latest at shutdown
  std::shared_ptr<FeedbackSender> feedback;
  RunEventRelay events{[this](const std::string& runId) { forgetRun(runId); }};

  std::shared_ptr<Wiring> parts() const { return wiring.load(); }

  void forgetRun(const std::string& runId) {
    std::lock_guard lock(mu);
    activeRuns.erase(runId);
  }

  // ---- profile commands

  // Runs one profile-store operation and answers its envelope: the store's
  // absence, its error through storeErrToIpc, or its value as "data".
  template <class Operation>
  Json withProfileStore(Operation&& operation) {
    auto w = parts();
    if (!w || !w->profileStore) return errorEnvelope(kCodeInternal, kStoreMissing);
    auto outcome = operation(*w->profileStore);
    if (!outcome) return storeErrorEnvelope(outcome.error());
    using Value = typename decltype(outcome)::value_type;
    if constexpr (std::is_void_v<Value>) {
      return Json::object();
    } else if constexpr (std::is_same_v<Value, std::vector<ProfileSummary>>) {
      Json data = Json::array();
      for (const auto& summary : *outcome) data.push_back(toJson(summary));
      return dataEnvelope(std::move(data));
    } else {
      return dataEnvelope(toJson(*outcome));
    }
  }

  Json getProfiles() {
    return withProfileStore([](ProfileStore& store) { return store.List(); });
  }
  Json getProfile(const std::string& id) {
    return withProfileStore([&](ProfileStore& store) { return store.Get(id); });
  }
  Json saveProfile(const Profile& profile) {
    return withProfileStore([&](ProfileStore& store) { return store.Save(profile); });
  }
  Json deleteProfile(const std::string& id) {
    return withProfileStore([&](ProfileStore& store) { return store.Delete(id); });
  }
  Json duplicateProfile(const std::string& id) {
    return withProfileStore([&](ProfileStore& store) { return store.Duplicate(id); });
  }
  Json reorderProfiles(const std::vector<std::string>& ids) {
    return withProfileStore([&](ProfileStore& store) { return store.Reorder(ids); });
  }

  // ---- history, results and folders

  Json getRunHistory() {
    auto w = parts();
    if (!w || !w->historyStore) return errorEnvelope(kCodeInternal, kStoreMissing);
    auto rows = w->historyStore->List(kHistoryRows);
    if (!rows) return errorEnvelope(kCodeInternal, rows.error().message());
    Json data = Json::array();
    for (const auto& row : *rows) data.push_back(toJson(row));
    return dataEnvelope(std::move(data));
  }

  Json getRunResult(const std::string& runId, int64_t offset, int64_t limit) {
    auto w = parts();
    if (!w || !w->resultStore) return errorEnvelope(kCodeInternal, kStoreMissing);
    if (limit < 1 || limit > kMaxPageSize) limit = kMaxPageSize;
    if (offset < 0) offset = 0;  // outside the command's contract: answered as the first page
    auto page = w->resultStore->Get(runId, offset, limit);
    if (!page) {
      if (page.error().is(ErrNotFound)) return errorEnvelope(kCodeNotFound, kRunNotFound);
      return errorEnvelope(kCodeInternal, page.error().message());
    }
    Json results = Json::array();
    for (const auto& result : page->Results) results.push_back(toJson(result));
    Json data = Json::object();
    data["results"] = std::move(results);
    data["total"] = page->Total;
    data["limit"] = limit;
    data["has_more"] =
        offset < page->Total && limit < page->Total - offset;  // offset + limit < total, without overflow
    return dataEnvelope(std::move(data));
  }

  Json openOutputFolder(const std::string& runId) {
    auto w = parts();
    if (!w || !w->historyStore) return errorEnvelope(kCodeInternal, kStoreMissing);
    auto rows = w->historyStore->List(kHistoryRows);
    if (!rows) return errorEnvelope(kCodeInternal, rows.error().message());
    for (const auto& row : *rows) {
      if (row.RunID != runId || row.SavedFiles.empty()) continue;
      std::string folder = folderOf(row.SavedFiles[0]);
      if (ctx.platform == nullptr) return errorEnvelope(kCodeInternal, "ファイルマネージャーを起動できません");
      if (auto opened = ctx.platform->OpenFolder(folder); !opened) {
        return errorEnvelope(kCodeInternal, opened.error().message());
      }
      return Json::object();
    }
    return errorEnvelope(kCodeNotFound, kRunNotFound);
  }

  Json selectOutputFolder() {
    if (ctx.platform == nullptr) return errorEnvelope(kCodeInternal, "フォルダ選択ダイアログを表示できません");
    auto chosen = ctx.platform->SelectFolder(kFolderDialogTitle);
    if (!chosen) return errorEnvelope(kCodeInternal, chosen.error().message());
    Json envelope = Json::object();
    if (*chosen && !(*chosen)->empty()) envelope["path"] = **chosen;
    return envelope;
  }

  // ---- runs

  using EngineRun = std::function<void(const CancelToken&, const Profile&, const std::string&)>;

  Json startRun(const std::string& profileId, bool sitemap) {
    auto w = parts();
    if (!w || !(sitemap ? static_cast<bool>(w->sitemapEngine) : static_cast<bool>(w->crawlEngine))) {
      return errorEnvelope(kCodeInternal, kEngineMissing);
    }
    std::unique_lock lock(mu);
    if (!activeRuns.empty()) return errorEnvelope(kCodeConflict, kRunUnderWay);
    auto profile = w->profileStore->Get(profileId);
    if (!profile) return storeErrorEnvelope(profile.error());
    std::string runId = newUuid();
    auto [entry, inserted] = activeRuns.emplace(runId, CancelSource(appStop.token()));
    CancelToken runToken = entry->second.token();
    lock.unlock();

    std::lock_guard threadsLock(threadsMu);
    std::erase_if(runThreads, [](const RunThread& t) { return t.done->load(); });
    auto done = std::make_shared<std::atomic<bool>>(false);
    runThreads.push_back({done, std::jthread([this, w, sitemap, runToken, runId, done, profileCopy = *profile] {
                            if (sitemap) {
                              w->sitemapEngine->Run(runToken, profileCopy, runId);
                            } else {
                              w->crawlEngine->Run(runToken, profileCopy, runId);
                            }
                            forgetRun(runId);  // also when the engine ended without its end event
                            done->store(true);
                          })});

    Json data = Json::object();
    data["run_id"] = runId;
    return dataEnvelope(std::move(data));
  }

  Json stopRun(const std::string& runId) {
    std::unique_lock lock(mu);
    auto found = activeRuns.find(runId);
    if (found == activeRuns.end()) return Json::object();
    // Cancelling happens outside the lock; the entry stays until the engine returns.
    std::function<void()> cancel = found->second.cancelFunction();
    lock.unlock();
    cancel();
    return Json::object();
  }

  Json submitFeedback(const std::string& message) {
    if (!feedback) return errorEnvelope(kCodeInternal, "端末IDの取得に失敗しました");
    return feedback->Submit(message);
  }
};

App::App() : impl_(std::make_unique<Impl>()) {}

App::~App() { shutdown(); }

void App::startup(AppContext ctx) {
  impl_->ctx = std::move(ctx);
  impl_->appStop = CancelSource(impl_->ctx.stop);
  if (!impl_->ctx.resolveDataDir) impl_->ctx.resolveDataDir = [] { return resolveAppDir(); };
  impl_->feedback = std::make_shared<FeedbackSender>(impl_->ctx.feedbackURL, impl_->ctx.resolveDataDir);

  std::string appDir = impl_->ctx.resolveDataDir();
  std::printf("[info] appDir: %s\n", appDir.c_str());
  std::fflush(stdout);
  impl_->events.setTarget(impl_->ctx.emitter);
  wireApp(appDir, &impl_->events, impl_->wiring);
}

void App::shutdown() {
  impl_->appStop.cancel();
  std::vector<Impl::RunThread> threads;
  {
    std::lock_guard lock(impl_->threadsMu);
    threads.swap(impl_->runThreads);
  }
  threads.clear();  // joins: every run's finishing step completes first
}

std::optional<std::string> App::Dispatch(std::string_view method, const Json& args) {
  Impl& app = *impl_;
  CommandArgs in(method, args);
  std::optional<Json> envelope;
  if (method == "GetProfiles") {
    envelope = app.getProfiles();
  } else if (method == "GetProfile") {
    envelope = in.call([&](const std::string& id) { return app.getProfile(id); }, in.text(0));
  } else if (method == "SaveProfile") {
    envelope = in.call([&](const Profile& p) { return app.saveProfile(p); }, in.profile(0));
  } else if (method == "DeleteProfile") {
    envelope = in.call([&](const std::string& id) { return app.deleteProfile(id); }, in.text(0));
  } else if (method == "DuplicateProfile") {
    envelope = in.call([&](const std::string& id) { return app.duplicateProfile(id); }, in.text(0));
  } else if (method == "ReorderProfiles") {
    envelope = in.call([&](const std::vector<std::string>& ids) { return app.reorderProfiles(ids); }, in.textList(0));
  } else if (method == "GetRunHistory") {
    envelope = app.getRunHistory();
  } else if (method == "GetRunResult") {
    envelope = in.call(
        [&](const std::string& id, int64_t offset, int64_t limit) { return app.getRunResult(id, offset, limit); },
        in.text(0), in.integer(1), in.integer(2));
  } else if (method == "OpenOutputFolder") {
    envelope = in.call([&](const std::string& id) { return app.openOutputFolder(id); }, in.text(0));
  } else if (method == "SelectOutputFolder") {
    envelope = app.selectOutputFolder();
  } else if (method == "StartCrawl" || method == "StartSitemap") {
    bool sitemap = method == "StartSitemap";
    envelope = in.call([&](const std::string& id) { return app.startRun(id, sitemap); }, in.text(0));
  } else if (method == "StopRun") {
    envelope = in.call([&](const std::string& id) { return app.stopRun(id); }, in.text(0));
  } else if (method == "SubmitFeedback") {
    envelope = in.call([&](const std::string& message) { return app.submitFeedback(message); }, in.text(0));
  }
  if (!envelope) return std::nullopt;
  return writeJson(*envelope, JsonStyle::Compact);
}

}  // namespace qm
