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
class RunEventRelay : public ports::EventEmitter {
 public:
  explicit RunEventRelay(std::function<void(const std::string&)> runEnded) : runEnded_(std::move(runEnded)) {}
  void SetTarget(ports::EventEmitter* target) { target_ = target; }

  void Emit(const std::string& name, const Json& payload) override {
    if (name != "run:progress" && payload.contains("run_id") && payload["run_id"].is_string()) {
      runEnded_(payload["run_id"].get<std::string>());
    }
    if (target_ != nullptr) target_->Emit(name, payload);
  }

 private:
  std::function<void(const std::string&)> runEnded_;
  ports::EventEmitter* target_ = nullptr;
};

struct App::Impl {
  // The application context, the stores and the engines, as the start-up
  // wiring left them. A command may arrive before the wiring is done, so
  // each part is published atomically and read once per command.
  AppContext Ctx;
  std::atomic<std::shared_ptr<qm::Wiring>> Wiring;

  std::mutex Mu;  // guards ActiveRuns
  std::unordered_map<std::string, CancelSource> ActiveRuns;

  // A run's thread with the flag it sets as its last step; a finished
  // thread keeps its stack until joined, so the next start joins it.
  struct RunThread {
    std::shared_ptr<std::atomic<bool>> Done;
    std::jthread Thread;
  };

  CancelSource AppStop;               // the application's own stop, a child of ctx.stop
  std::mutex ThreadsMu;               // guards RunThreads
  std::vector<RunThread> RunThreads;  // joined when done, at the latest at shutdown
  std::shared_ptr<FeedbackSender> Feedback;
  RunEventRelay Events{[this](const std::string& runId) { ForgetRun(runId); }};

  std::shared_ptr<qm::Wiring> Parts() const { return Wiring.load(); }

  void ForgetRun(const std::string& runId) {
    std::lock_guard lock(Mu);
    ActiveRuns.erase(runId);
  }

  // ---- profile commands

  // Runs one profile-store operation and answers its envelope: the store's
  // absence, its error through storeErrToIpc, or its value as "data".
  template <class Operation>
  Json WithProfileStore(Operation&& operation) {
    auto w = Parts();
    if (!w || !w->ProfileStore) return errorEnvelope(kCodeInternal, kStoreMissing);
    auto outcome = operation(*w->ProfileStore);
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

  Json GetProfiles() {
    return WithProfileStore([](ProfileStore& store) { return store.List(); });
  }
  Json GetProfile(const std::string& id) {
    return WithProfileStore([&](ProfileStore& store) { return store.Get(id); });
  }
  Json SaveProfile(const Profile& profile) {
    return WithProfileStore([&](ProfileStore& store) { return store.Save(profile); });
  }
  Json DeleteProfile(const std::string& id) {
    return WithProfileStore([&](ProfileStore& store) { return store.Delete(id); });
  }
  Json DuplicateProfile(const std::string& id) {
    return WithProfileStore([&](ProfileStore& store) { return store.Duplicate(id); });
  }
  Json ReorderProfiles(const std::vector<std::string>& ids) {
    return WithProfileStore([&](ProfileStore& store) { return store.Reorder(ids); });
  }

  // ---- history, results and folders

  Json GetRunHistory() {
    auto w = Parts();
    if (!w || !w->HistoryStore) return errorEnvelope(kCodeInternal, kStoreMissing);
    auto rows = w->HistoryStore->List(kHistoryRows);
    if (!rows) return errorEnvelope(kCodeInternal, rows.error().Message());
    Json data = Json::array();
    for (const auto& row : *rows) data.push_back(toJson(row));
    return dataEnvelope(std::move(data));
  }

  Json GetRunResult(const std::string& runId, int64_t offset, int64_t limit) {
    auto w = Parts();
    if (!w || !w->ResultStore) return errorEnvelope(kCodeInternal, kStoreMissing);
    if (limit < 1 || limit > kMaxPageSize) limit = kMaxPageSize;
    if (offset < 0) offset = 0;  // outside the command's contract: answered as the first page
    auto page = w->ResultStore->Get(runId, offset, limit);
    if (!page) {
      if (page.error().Is(kErrNotFound)) return errorEnvelope(kCodeNotFound, kRunNotFound);
      return errorEnvelope(kCodeInternal, page.error().Message());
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

  Json OpenOutputFolder(const std::string& runId) {
    auto w = Parts();
    if (!w || !w->HistoryStore) return errorEnvelope(kCodeInternal, kStoreMissing);
    auto rows = w->HistoryStore->List(kHistoryRows);
    if (!rows) return errorEnvelope(kCodeInternal, rows.error().Message());
    for (const auto& row : *rows) {
      if (row.RunID != runId || row.SavedFiles.empty()) continue;
      std::string folder = folderOf(row.SavedFiles[0]);
      if (Ctx.Platform == nullptr) return errorEnvelope(kCodeInternal, "ファイルマネージャーを起動できません");
      if (auto opened = Ctx.Platform->OpenFolder(folder); !opened) {
        return errorEnvelope(kCodeInternal, opened.error().Message());
      }
      return Json::object();
    }
    return errorEnvelope(kCodeNotFound, kRunNotFound);
  }

  Json SelectOutputFolder() {
    if (Ctx.Platform == nullptr) return errorEnvelope(kCodeInternal, "フォルダ選択ダイアログを表示できません");
    auto chosen = Ctx.Platform->SelectFolder(kFolderDialogTitle);
    if (!chosen) return errorEnvelope(kCodeInternal, chosen.error().Message());
    Json envelope = Json::object();
    if (*chosen && !(*chosen)->empty()) envelope["path"] = **chosen;
    return envelope;
  }

  // ---- runs

  using EngineRun = std::function<void(const CancelToken&, const Profile&, const std::string&)>;

  Json StartRun(const std::string& profileId, bool sitemap) {
    auto w = Parts();
    if (!w || !(sitemap ? static_cast<bool>(w->SitemapEngine) : static_cast<bool>(w->CrawlEngine))) {
      return errorEnvelope(kCodeInternal, kEngineMissing);
    }
    std::unique_lock lock(Mu);
    if (!ActiveRuns.empty()) return errorEnvelope(kCodeConflict, kRunUnderWay);
    auto profile = w->ProfileStore->Get(profileId);
    if (!profile) return storeErrorEnvelope(profile.error());
    std::string runId = newUuid();
    auto [entry, inserted] = ActiveRuns.emplace(runId, CancelSource(AppStop.Token()));
    CancelToken runToken = entry->second.Token();
    lock.unlock();

    std::lock_guard threadsLock(ThreadsMu);
    std::erase_if(RunThreads, [](const RunThread& t) { return t.Done->load(); });
    auto done = std::make_shared<std::atomic<bool>>(false);
    RunThreads.push_back({done, std::jthread([this, w, sitemap, runToken, runId, done, profileCopy = *profile] {
                            if (sitemap) {
                              w->SitemapEngine->Run(runToken, profileCopy, runId);
                            } else {
                              w->CrawlEngine->Run(runToken, profileCopy, runId);
                            }
                            ForgetRun(runId);  // also when the engine ended without its end event
                            done->store(true);
                          })});

    Json data = Json::object();
    data["run_id"] = runId;
    return dataEnvelope(std::move(data));
  }

  Json StopRun(const std::string& runId) {
    std::unique_lock lock(Mu);
    auto found = ActiveRuns.find(runId);
    if (found == ActiveRuns.end()) return Json::object();
    // Cancelling happens outside the lock; the entry stays until the engine returns.
    std::function<void()> cancel = found->second.CancelFunction();
    lock.unlock();
    cancel();
    return Json::object();
  }

  Json SubmitFeedback(const std::string& message) {
    if (!Feedback) return errorEnvelope(kCodeInternal, "端末IDの取得に失敗しました");
    return Feedback->Submit(message);
  }
};

App::App() : impl_(std::make_unique<Impl>()) {}

App::~App() { Shutdown(); }

void App::Startup(AppContext ctx) {
  impl_->Ctx = std::move(ctx);
  impl_->AppStop = CancelSource(impl_->Ctx.Stop);
  if (!impl_->Ctx.ResolveDataDir) impl_->Ctx.ResolveDataDir = [] { return resolveAppDir(); };
  impl_->Feedback = std::make_shared<FeedbackSender>(impl_->Ctx.FeedbackURL, impl_->Ctx.ResolveDataDir);

  std::string appDir = impl_->Ctx.ResolveDataDir();
  std::printf("[info] appDir: %s\n", appDir.c_str());
  std::fflush(stdout);
  impl_->Events.SetTarget(impl_->Ctx.Emitter);
  wireApp(appDir, &impl_->Events, impl_->Wiring);
}

void App::Shutdown() {
  impl_->AppStop.Cancel();
  std::vector<Impl::RunThread> threads;
  {
    std::lock_guard lock(impl_->ThreadsMu);
    threads.swap(impl_->RunThreads);
  }
  threads.clear();  // joins: every run's finishing step completes first
}

std::optional<std::string> App::Dispatch(std::string_view method, const Json& args) {
  Impl& app = *impl_;
  CommandArgs in(method, args);
  std::optional<Json> envelope;
  if (method == "GetProfiles") {
    envelope = app.GetProfiles();
  } else if (method == "GetProfile") {
    envelope = in.Call([&](const std::string& id) { return app.GetProfile(id); }, in.Text(0));
  } else if (method == "SaveProfile") {
    envelope = in.Call([&](const Profile& p) { return app.SaveProfile(p); }, in.Profile(0));
  } else if (method == "DeleteProfile") {
    envelope = in.Call([&](const std::string& id) { return app.DeleteProfile(id); }, in.Text(0));
  } else if (method == "DuplicateProfile") {
    envelope = in.Call([&](const std::string& id) { return app.DuplicateProfile(id); }, in.Text(0));
  } else if (method == "ReorderProfiles") {
    envelope = in.Call([&](const std::vector<std::string>& ids) { return app.ReorderProfiles(ids); }, in.TextList(0));
  } else if (method == "GetRunHistory") {
    envelope = app.GetRunHistory();
  } else if (method == "GetRunResult") {
    envelope = in.Call(
        [&](const std::string& id, int64_t offset, int64_t limit) { return app.GetRunResult(id, offset, limit); },
        in.Text(0), in.Integer(1), in.Integer(2));
  } else if (method == "OpenOutputFolder") {
    envelope = in.Call([&](const std::string& id) { return app.OpenOutputFolder(id); }, in.Text(0));
  } else if (method == "SelectOutputFolder") {
    envelope = app.SelectOutputFolder();
  } else if (method == "StartCrawl" || method == "StartSitemap") {
    bool sitemap = method == "StartSitemap";
    envelope = in.Call([&](const std::string& id) { return app.StartRun(id, sitemap); }, in.Text(0));
  } else if (method == "StopRun") {
    envelope = in.Call([&](const std::string& id) { return app.StopRun(id); }, in.Text(0));
  } else if (method == "SubmitFeedback") {
    envelope = in.Call([&](const std::string& message) { return app.SubmitFeedback(message); }, in.Text(0));
  }
  if (!envelope) return std::nullopt;
  return writeJson(*envelope, JsonStyle::Compact);
}

}  // namespace qm
