#include "cli/cli_commands.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <string>

#include "app/app.h"
#include "app/app_dir.h"
#include "cli/console.h"
#include "cli/markdown_copy.h"
#include "cli/run_output.h"
#include "ports/event_emitter.h"

namespace qm::cli {
namespace {

using namespace std::chrono_literals;

constexpr int64_t kResultPage = 5000;     // the most GetRunResult answers at once
constexpr size_t kProgressUrlChars = 80;  // of the current URL on the progress line

// Thrown for a command that cannot be carried out; its message goes to the standard error.
struct NotMade {
  std::string Message;
};

// The run's events: a progress line on a terminal, and the end event for the waiting command.
class RunWatcher : public ports::EventEmitter {
 public:
  explicit RunWatcher(bool drawProgress) : drawProgress_(drawProgress) {}

  void Emit(const std::string& name, const Json& payload) override {
    if (name == ports::kEventProgress) {
      if (drawProgress_) drawProgress(payload);
      return;
    }
    if (!ports::isRunEndEvent(name)) return;
    std::lock_guard lock(mu_);
    endName_ = name;
    endPayload_ = payload;
    ended_.notify_all();
  }

  // The end event's name and payload, once it came within `wait`.
  std::optional<std::pair<std::string, Json>> WaitForEnd(std::chrono::milliseconds wait) {
    std::unique_lock lock(mu_);
    if (!ended_.wait_for(lock, wait, [this] { return endName_.has_value(); })) return std::nullopt;
    if (drawProgress_) std::fputs("\r\033[K", stderr);
    return std::pair{*endName_, endPayload_};
  }

 private:
  static void drawProgress(const Json& p) {
    std::string url = percentEncodeUnsafe(p.value("current_url", std::string()));
    if (url.size() > kProgressUrlChars) {
      size_t cut = kProgressUrlChars;
      while (cut > 0 && (static_cast<unsigned char>(url[cut]) & 0xc0) == 0x80) --cut;  // whole characters
      url = url.substr(0, cut) + "…";
    }
    std::fprintf(stderr, "\r\033[Kpages %lld, resources %lld, links %lld, problems %lld  %s",
                 static_cast<long long>(p.value("pages_checked", 0LL)),
                 static_cast<long long>(p.value("resources_checked", 0LL)),
                 static_cast<long long>(p.value("links_found", 0LL)),
                 static_cast<long long>(p.value("problem_urls", 0LL)), url.c_str());
    std::fflush(stderr);
  }

  bool drawProgress_;
  std::mutex mu_;
  std::condition_variable ended_;
  std::optional<std::string> endName_;
  Json endPayload_;
};

// The application on the data folder, driven through its command dispatcher as the page drives it.
class Session {
 public:
  Session(const std::string& dataDir, RunWatcher& watcher) {
    AppContext ctx;
    ctx.Stop = stop_.Token();
    ctx.Emitter = &watcher;
    ctx.ResolveDataDir = [dataDir] { return dataDir; };
    app_.Startup(std::move(ctx));
  }

  // The command's "data"; an error envelope becomes NotMade with its message.
  Json Call(std::string_view method, const Json& args = Json::array()) {
    Json answer = Json::parse(app_.Dispatch(method, args).value_or("{}"));
    if (auto error = answer.find("error"); error != answer.end()) {
      throw NotMade{std::string(method) + ": " + error->value("message", std::string("failed"))};
    }
    return answer.value("data", Json());
  }

  void Shutdown() { app_.Shutdown(); }

 private:
  CancelSource stop_;
  App app_;
};

struct ProfileRef {
  std::string ID;
  std::string Name;
  std::string Mode;
};

// The profile named by its id or, failing that, by its exact name.
ProfileRef findProfile(Session& session, const std::string& wanted) {
  Json profiles = session.Call("GetProfiles");
  for (const char* key : {"id", "profile_name"}) {
    for (const auto& p : profiles) {
      if (p.value(key, std::string()) == wanted) return {p["id"], p["profile_name"], p.value("mode", "crawl")};
    }
  }
  throw NotMade{"no profile has the id or name \"" + percentEncodeUnsafe(wanted) + "\" (see: quillmarsh-cli list)"};
}

std::string targetOf(const Json& profile) {
  if (profile.value("mode", std::string()) == "sitemap") {
    return profile.value("sitemap", Json::object()).value("sitemap_url", std::string());
  }
  Json starts = profile.value("crawl", Json::object()).value("start_urls", Json::array());
  return starts.empty() || !starts[0].is_string() ? std::string() : starts[0].get<std::string>();
}

// One line of tab-separated fields for scripts to read; each field percent-encoded, so
// that a stored tab or line break never adds a field or a line.
void writeFields(std::FILE* out, std::initializer_list<std::string> fields) {
  std::string line;
  for (const std::string& field : fields) {
    if (&field != fields.begin()) line += '\t';
    line += percentEncodeUnsafe(field);
  }
  line += '\n';
  std::fputs(line.c_str(), out);
}

int listProfiles(Session& session, std::FILE* out) {
  for (const auto& p : session.Call("GetProfiles")) {
    std::string id = p["id"];
    Json profile = session.Call("GetProfile", Json::array({id}));
    writeFields(out, {id, p.value("profile_name", ""), p.value("mode", ""), targetOf(profile)});
  }
  return kExitNothingToReport;
}

// The runs of the profile in the stored history, newest first.
std::vector<Json> runsOf(Session& session, const std::string& profileName) {
  std::vector<Json> rows;
  for (const auto& row : session.Call("GetRunHistory")) {
    if (row.value("profile_name", std::string()) == profileName) rows.push_back(row);
  }
  return rows;
}

int showHistory(Session& session, const ProfileRef& profile, std::FILE* out) {
  for (const auto& row : runsOf(session, profile.Name)) {
    writeFields(out, {row.value("started_at", ""), row.value("execution_status", ""),
                      std::to_string(row.value("problem_urls_unique", 0LL)) + " problems",
                      std::to_string(row.value("pages_checked", 0LL)) + " pages", row.value("run_id", "")});
  }
  return kExitNothingToReport;
}

std::vector<CheckResult> storedResults(Session& session, const std::string& runId) {
  std::vector<CheckResult> results;
  for (int64_t offset = 0;; offset += kResultPage) {
    Json page = session.Call("GetRunResult", Json::array({runId, offset, kResultPage}));
    for (const auto& item : page.value("results", Json::array())) {
      auto result = fromJson<CheckResult>(item);
      if (!result) throw NotMade{"stored result of run " + runId + ": " + result.error().Message()};
      results.push_back(std::move(*result));
    }
    if (!page.value("has_more", false)) return results;
  }
}

// The message for a run that could not be stored in full: it may be missing from the
// window's result screen and history.
std::string notStoredText(const RunOutcome& outcome) {
  return "the run " + outcome.RunID + " could not be stored: " + percentEncodeUnsafe(*outcome.StoreError);
}

// Starts the profile's run, stops it on Ctrl-C, and waits for its end event.
std::pair<std::string, Json> runToItsEnd(Session& session, const ProfileRef& profile, RunWatcher& watcher) {
  Json started = session.Call(profile.Mode == "sitemap" ? "StartSitemap" : "StartCrawl", Json::array({profile.ID}));
  std::string runId = started.value("run_id", std::string());
  bool stopAsked = false;
  while (true) {
    if (auto end = watcher.WaitForEnd(100ms)) return *end;
    if (interrupted() && !stopAsked) {
      session.Call("StopRun", Json::array({runId}));
      stopAsked = true;
    }
    // An engine that returned without its end event has freed the slot: nothing more will come.
    if (session.Call("GetActiveRun").is_null()) {
      if (auto end = watcher.WaitForEnd(0ms)) return *end;
      throw NotMade{"the run " + runId + " ended without its result"};
    }
  }
}

int runProfile(Session& session, const ProfileRef& profile, const Options& options, RunWatcher& watcher,
               std::FILE* out) {
  bool compare = options.Fail == FailOn::New;
  if (compare && runsOf(session, profile.Name).empty()) {
    throw NotMade{"--fail-on new compares with the profile's previous run, and \"" + percentEncodeUnsafe(profile.Name) +
                  "\" has none yet: run it once without it"};
  }
  auto [endName, payload] = runToItsEnd(session, profile, watcher);
  RunOutcome outcome;
  outcome.RunID = payload.value("run_id", std::string());
  if (payload.contains("store_error")) outcome.StoreError = payload.value("store_error", std::string());
  if (endName == ports::kEventError) {
    throw NotMade{"the run " + outcome.RunID + " failed: " + payload.value("message", std::string()) +
                  (outcome.StoreError ? "; " + notStoredText(outcome) : std::string())};
  }
  outcome.ProfileID = profile.ID;
  outcome.ProfileName = profile.Name;
  outcome.Mode = profile.Mode;
  outcome.ExecutionStatus = payload.value("execution_status", std::string());
  outcome.StopReason = payload.value("stop_reason", std::string());
  outcome.Summary = payload.value("summary", Json::object());
  outcome.SavedFiles = payload.value("saved_files", std::vector<std::string>());
  if (payload.contains("report_error")) outcome.ReportError = payload.value("report_error", std::string());
  if (outcome.StoreError) {
    // The summary comes from the run itself and is still told; the problem list is not.
    std::fputs(formatRun(outcome, options.Format).c_str(), out);
    throw NotMade{notStoredText(outcome)};
  }
  for (auto& result : storedResults(session, outcome.RunID)) {
    if (result.IsProblem()) outcome.Problems.push_back(std::move(result));
  }
  if (compare) {
    // The previous run: the next older history row of the same profile, as the result screen finds it.
    std::vector<Json> runs = runsOf(session, profile.Name);
    for (size_t i = 0; i + 1 < runs.size(); ++i) {
      if (runs[i].value("run_id", std::string()) != outcome.RunID) continue;
      outcome.PreviousRunID = runs[i + 1].value("run_id", std::string());
      break;
    }
    if (!outcome.PreviousRunID) throw NotMade{"the previous run of the profile is no longer in the history"};
    outcome.IsNew = newProblemFlags(outcome.Problems, storedResults(session, *outcome.PreviousRunID));
  }
  std::fputs(formatRun(outcome, options.Format).c_str(), out);

  if (interrupted()) return kExitInterrupted;
  size_t reported = compare ? outcome.NewCount() : outcome.Problems.size();
  return options.Fail != FailOn::Never && reported > 0 ? kExitProblems : kExitNothingToReport;
}

}  // namespace

int runCommand(const Options& options, std::FILE* out) {
  try {
    std::string dataDir;
    if (options.DataDir) {
      std::error_code error;
      if (!std::filesystem::is_directory(*options.DataDir, error)) {
        throw NotMade{"the data folder " + *options.DataDir + " does not exist"};
      }
      dataDir = *options.DataDir;
    } else {
      dataDir = resolveAppDir();
    }
    RunWatcher watcher(standardErrorIsTerminal());
    Session session(dataDir, watcher);
    int status = kExitNothingToReport;
    if (options.Cmd == Command::List) {
      status = listProfiles(session, out);
    } else {
      ProfileRef profile = findProfile(session, options.Profile);
      status = options.Cmd == Command::History ? showHistory(session, profile, out)
                                               : runProfile(session, profile, options, watcher, out);
    }
    session.Shutdown();
    return status;
  } catch (const NotMade& failure) {
    std::fprintf(stderr, "quillmarsh-cli: %s\n", failure.Message.c_str());
    return kExitNotMade;
  }
}

}  // namespace qm::cli
