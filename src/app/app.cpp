#include "app/app.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <type_traits>
#include <unordered_set>
#include <utility>

#include "app/app_dir.h"
#include "app/command_args.h"
#include "app/feedback.h"
#include "app/ipc.h"
#include "app/messages.h"
#include "app/run_slot.h"
#include "app/wiring.h"
#include "base/file_lock.h"
#include "base/uuid.h"
#include "engine/crawl_engine.h"
#include "engine/recheck_engine.h"
#include "engine/sitemap_engine.h"
#include "store/profile_store.h"
#include "store/run_history_store.h"
#include "store/run_result_store.h"
#include "store/store_errors.h"

namespace qm {
namespace {

constexpr int64_t kMaxPageSize = 5000;
// The references to one URL that one command answers at most.
constexpr int64_t kMaxReferencePage = static_cast<int64_t>(kMaxReferencesPerURL);
constexpr int kHistoryRows = 50;

Json storeErrorEnvelope(const Error& error) { return errorEnvelope(storeErrToIpc(error)); }

// The folder of a report file; a bare file name lies in the working folder ".".
std::string folderOf(const std::string& file) {
  std::filesystem::path folder = std::filesystem::path(file).parent_path();
  return folder.empty() ? "." : folder.string();
}

// Held by the process whose run is under way in the data folder: one run per data folder,
// whichever program (the window, the browser mode, the command line) starts it.
std::string runLockPath(const std::string& dataDir) { return dataDir + "/run.lock"; }

// A run's reference count and first redirect status of a result, beside the record's own keys.
void addLinkTotals(Json& json, const LinkTotals& totals, const std::string& target) {
  auto count = totals.ReferenceCounts.find(target);
  json["referrer_count"] = count == totals.ReferenceCounts.end() ? 0 : count->second;
  if (auto status = totals.RedirectStatuses.find(target); status != totals.RedirectStatuses.end()) {
    json["redirect_status"] = status->second;
  }
}

}  // namespace

struct App::Impl {
  // The application context, the stores and the engines, as the start-up
  // wiring left them. A command may arrive before the wiring is done, so
  // each part is published atomically and read once per command.
  AppContext Ctx;
  std::string DataDir;  // as chosen at start-up
  std::atomic<std::shared_ptr<qm::Wiring>> Wiring;
  CancelSource AppStop;  // the application's own stop, a child of ctx.Stop
  std::shared_ptr<FeedbackSender> Feedback;
  RunSlot Run;  // last: its thread ends before the rest goes

  std::shared_ptr<qm::Wiring> Parts() const { return Wiring.load(); }

  // ---- the command table

  // A command: the name the page sends and its member function, whose
  // parameters say which arguments to decode.
  struct Command {
    std::string_view Name;
    Json (*Call)(Impl& app, const CommandArgs& args);
  };
  template <auto Member>
  static Json Handle(Impl& app, const CommandArgs& args) {
    return args.CallMember(app, Member);
  }
  static std::span<const Command> Commands();

  // ---- profile commands

  // Runs one profile-store operation and answers its envelope: the store's
  // absence, its error through storeErrToIpc, or its value as "data".
  template <class Operation>
  Json WithProfileStore(Operation&& operation) {
    auto w = Parts();
    if (!w || !w->ProfileStore) return errorEnvelope(kCodeInternal, messages::kStoreMissing);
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
    if (!w || !w->HistoryStore) return errorEnvelope(kCodeInternal, messages::kStoreMissing);
    auto rows = w->HistoryStore->List(kHistoryRows);
    if (!rows) return errorEnvelope(kCodeInternal, rows.error().Message());
    Json data = Json::array();
    for (const auto& row : *rows) data.push_back(toJson(row));
    return dataEnvelope(std::move(data));
  }

  // Where an unreadable history file was set aside, once; no "data" otherwise.
  Json GetHistoryNotice() {
    auto w = Parts();
    if (!w || !w->HistoryStore) return errorEnvelope(kCodeInternal, messages::kStoreMissing);
    std::optional<std::string> setAside = w->HistoryStore->TakeSetAsideName();
    return dataEnvelope(setAside ? Json(messages::historySetAside(*setAside)) : Json());
  }

  Json GetRunResult(const std::string& runId, int64_t offset, int64_t limit) {
    auto w = Parts();
    if (!w || !w->ResultStore) return errorEnvelope(kCodeInternal, messages::kStoreMissing);
    if (limit < 1 || limit > kMaxPageSize) limit = kMaxPageSize;
    if (offset < 0) offset = 0;  // outside the command's contract: answered as the first page
    auto page = w->ResultStore->Get(runId, offset, limit);
    if (!page) {
      if (page.error().Is(kErrNotFound)) return errorEnvelope(kCodeNotFound, messages::kRunNotFound);
      return errorEnvelope(kCodeInternal, page.error().Message());
    }
    // A run that stored its links adds the reference count and the first redirect
    // status of each result beside the record's own keys.
    auto totals = w->ResultStore->GetLinkTotals(runId);
    Json results = Json::array();
    for (const auto& result : page->Results) {
      Json json = toJson(result);
      if (totals) addLinkTotals(json, *totals, result.TargetURL);
      results.push_back(std::move(json));
    }
    Json data = Json::object();
    data["results"] = std::move(results);
    data["total"] = page->Total;
    data["limit"] = limit;
    data["has_more"] =
        offset < page->Total && limit < page->Total - offset;  // offset + limit < total, without overflow
    return dataEnvelope(std::move(data));
  }

  // The pages that link to `target` with their link texts, a page at a time;
  // "stored" is false for a run stored before references were kept.
  Json GetReferences(const std::string& runId, const std::string& target, int64_t offset, int64_t limit) {
    auto w = Parts();
    if (!w || !w->ResultStore) return errorEnvelope(kCodeInternal, messages::kStoreMissing);
    if (limit < 1 || limit > kMaxReferencePage) limit = kMaxReferencePage;
    if (offset < 0) offset = 0;
    auto page = w->ResultStore->GetReferences(runId, target, offset, limit);
    if (!page && !page.error().Is(kErrNotFound)) return errorEnvelope(kCodeInternal, page.error().Message());
    Json references = Json::array();
    if (page) {
      for (const LinkReference& reference : page->References) {
        references.push_back(Json{{"source_url", reference.SourceURL}, {"link_text", reference.LinkText}});
      }
    }
    Json data = Json::object();
    data["references"] = std::move(references);
    data["total"] = page ? page->Total : 0;
    data["stored"] = page.has_value();
    return dataEnvelope(std::move(data));
  }

  Json OpenOutputFolder(const std::string& runId) {
    auto w = Parts();
    if (!w || !w->HistoryStore) return errorEnvelope(kCodeInternal, messages::kStoreMissing);
    auto rows = w->HistoryStore->List(kHistoryRows);
    if (!rows) return errorEnvelope(kCodeInternal, rows.error().Message());
    for (const auto& row : *rows) {
      if (row.RunID != runId || row.SavedFiles.empty()) continue;
      std::string folder = folderOf(row.SavedFiles[0]);
      if (Ctx.Platform == nullptr) return errorEnvelope(kCodeInternal, messages::kNoFileManager);
      if (auto opened = Ctx.Platform->OpenFolder(folder); !opened) {
        return errorEnvelope(kCodeInternal, opened.error().Message());
      }
      return Json::object();
    }
    return errorEnvelope(kCodeNotFound, messages::kRunNotFound);
  }

  Json SelectOutputFolder() {
    if (Ctx.Platform == nullptr) return errorEnvelope(kCodeInternal, messages::kNoFolderDialog);
    auto chosen = Ctx.Platform->SelectFolder(messages::kFolderDialogTitle);
    if (!chosen) return errorEnvelope(kCodeInternal, chosen.error().Message());
    Json envelope = Json::object();
    if (*chosen && !(*chosen)->empty()) envelope["path"] = **chosen;
    return envelope;
  }

  // ---- runs

  std::mutex StartMu;

  Json StartCrawl(const std::string& profileId) { return StartRun(profileId, kModeCrawl); }
  Json StartSitemap(const std::string& profileId) { return StartRun(profileId, kModeSitemap); }

  // Starts the engine of `mode` on the profile, whatever mode the profile itself has.
  Json StartRun(const std::string& profileId, const RunMode& mode) {
    auto w = Parts();
    bool sitemap = mode == kModeSitemap;
    if (!w || !(sitemap ? static_cast<bool>(w->SitemapEngine) : static_cast<bool>(w->CrawlEngine))) {
      return errorEnvelope(kCodeInternal, messages::kEngineMissing);
    }
    return Launch(*w, profileId, mode,
                  [w, sitemap](const CancelToken& token, const Profile& profile, const std::string& runId) {
                    if (sitemap) {
                      w->SitemapEngine->Run(token, profile, runId);
                    } else {
                      w->CrawlEngine->Run(token, profile, runId);
                    }
                  });
  }

  // Checks again only the problem URLs of the run `runId`, with the profile's
  // settings, as a new run of the profile.
  Json StartRecheck(const std::string& profileId, const std::string& runId) {
    auto w = Parts();
    if (!w || !w->RecheckEngine || !w->ResultStore) return errorEnvelope(kCodeInternal, messages::kEngineMissing);
    auto stored = w->ResultStore->Get(runId, 0, INT64_MAX);
    if (!stored) {
      if (stored.error().Is(kErrNotFound)) return errorEnvelope(kCodeNotFound, messages::kRunNotFound);
      return errorEnvelope(kCodeInternal, stored.error().Message());
    }
    auto plan = std::make_shared<RecheckPlan>();
    plan->Problems = distinctProblems(stored->Results);
    if (plan->Problems.empty()) return errorEnvelope(kCodeNotFound, messages::kNoProblemsToRecheck);
    std::unordered_set<std::string> targets;
    for (const CheckResult& problem : plan->Problems) targets.insert(problem.TargetURL);
    // A run stored before references were kept has none to carry over.
    if (auto lists = w->ResultStore->GetReferenceLists(runId, targets)) {
      for (const auto& [target, list] : *lists) plan->References.SetReferences(target, list);
    }
    return Launch(*w, profileId, std::nullopt,
                  [w, plan](const CancelToken& token, const Profile& profile, const std::string& newRunId) {
                    w->RecheckEngine->Run(token, profile, newRunId, std::move(*plan));
                  });
  }

  using RunBody = std::function<void(const CancelToken&, const Profile&, const std::string& runId)>;

  // Takes the run slot and the data folder's run lock and starts `body` on the
  // profile in the slot's thread; `mode` is what the run is shown as (the
  // profile's own mode when none).
  Json Launch(qm::Wiring& w, const std::string& profileId, const std::optional<RunMode>& mode, RunBody body) {
    if (Run.Busy()) return errorEnvelope(kCodeConflict, messages::kRunUnderWay);
    auto profile = w.ProfileStore->Get(profileId);
    if (!profile) return storeErrorEnvelope(profile.error());
    // One start at a time in this program: a refused lock then means a run of
    // this program (the slot is taken) or of another one.
    std::lock_guard starting(StartMu);
    auto runLock = FileLock::TryAcquire(runLockPath(DataDir));
    if (!runLock) return errorEnvelope(kCodeInternal, runLock.error().Message());
    if (!*runLock) {
      return errorEnvelope(kCodeConflict, Run.Busy() ? messages::kRunUnderWay : messages::kRunInOtherProgram);
    }

    ActiveRun active{.RunID = newUuid(),
                     .ProfileID = profileId,
                     .ProfileName = profile->ProfileName,
                     .Mode = mode.value_or(profile->Mode),
                     .StartedAt = Timestamp::Now(),
                     .Progress = nullptr};
    std::string runId = active.RunID;
    auto runBody = [body = std::move(body), runId, profileCopy = *std::move(profile)](const CancelToken& token) {
      body(token, profileCopy, runId);
    };
    // Another start may have taken the slot while the profile was read.
    if (!Run.TryStart(std::move(active), AppStop.Token(), std::move(runBody), std::move(*runLock))) {
      return errorEnvelope(kCodeConflict, messages::kRunUnderWay);
    }
    Json data = Json::object();
    data["run_id"] = runId;
    return dataEnvelope(std::move(data));
  }

  Json StopRun(const std::string& runId) {
    Run.Stop(runId);  // an unknown or finished run is no error
    return Json::object();
  }

  // The run under way, so a page loaded again can show it; no "data" when none is.
  Json GetActiveRun() {
    std::optional<ActiveRun> active = Run.Active();
    return dataEnvelope(active ? toJson(*active) : Json());
  }

  Json SubmitFeedback(const std::string& message) {
    // Without a service nothing is tried: the page offers the text for copying instead.
    if (Ctx.FeedbackURL.empty()) return errorEnvelope(kCodeNotConfigured, messages::kFeedbackNotConfigured);
    if (!Feedback) return errorEnvelope(kCodeInternal, messages::kInstanceIdFailed);
    return Feedback->Submit(message);
  }
};

std::span<const App::Impl::Command> App::Impl::Commands() {
  static constexpr Command kCommands[] = {
      {"GetProfiles", Handle<&Impl::GetProfiles>},
      {"GetProfile", Handle<&Impl::GetProfile>},
      {"SaveProfile", Handle<&Impl::SaveProfile>},
      {"DeleteProfile", Handle<&Impl::DeleteProfile>},
      {"DuplicateProfile", Handle<&Impl::DuplicateProfile>},
      {"ReorderProfiles", Handle<&Impl::ReorderProfiles>},
      {"GetRunHistory", Handle<&Impl::GetRunHistory>},
      {"GetHistoryNotice", Handle<&Impl::GetHistoryNotice>},
      {"GetRunResult", Handle<&Impl::GetRunResult>},
      {"GetReferences", Handle<&Impl::GetReferences>},
      {"OpenOutputFolder", Handle<&Impl::OpenOutputFolder>},
      {"SelectOutputFolder", Handle<&Impl::SelectOutputFolder>},
      {"StartCrawl", Handle<&Impl::StartCrawl>},
      {"StartSitemap", Handle<&Impl::StartSitemap>},
      {"StartRecheck", Handle<&Impl::StartRecheck>},
      {"StopRun", Handle<&Impl::StopRun>},
      {"GetActiveRun", Handle<&Impl::GetActiveRun>},
      {"SubmitFeedback", Handle<&Impl::SubmitFeedback>},
  };
  return kCommands;
}

App::App() : impl_(std::make_unique<Impl>()) {}

App::~App() { Shutdown(); }

void App::Startup(AppContext ctx) {
  impl_->Ctx = std::move(ctx);
  impl_->AppStop = CancelSource(impl_->Ctx.Stop);
  if (!impl_->Ctx.ResolveDataDir) impl_->Ctx.ResolveDataDir = [] { return resolveAppDir(); };
  impl_->Feedback = std::make_shared<FeedbackSender>(impl_->Ctx.FeedbackURL, impl_->Ctx.ResolveDataDir);

  std::string appDir = impl_->Ctx.ResolveDataDir();
  impl_->DataDir = appDir;
  std::printf("[info] appDir: %s\n", appDir.c_str());
  std::fflush(stdout);
  impl_->Run.SetPage(impl_->Ctx.Emitter);
  wireApp(appDir, &impl_->Run, impl_->Wiring);
}

void App::Shutdown() {
  impl_->AppStop.Cancel();
  impl_->Run.Shutdown();
}

std::vector<std::string_view> App::CommandNames() {
  std::vector<std::string_view> names;
  for (const auto& command : Impl::Commands()) names.push_back(command.Name);
  return names;
}

std::optional<std::string> App::Dispatch(std::string_view method, const Json& args) {
  for (const auto& command : Impl::Commands()) {
    if (command.Name == method) {
      return writeJson(command.Call(*impl_, CommandArgs(method, args)), JsonStyle::Compact);
    }
  }
  return std::nullopt;
}

}  // namespace qm
