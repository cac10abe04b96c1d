/*
 * Builds the start summary of a run, the JSON payloads of its checking, progress and end events,
 * and the per-URL step that both engines share through RunState. A RunState holds the profile,
 * ports and cancel token by reference. Each URL goes through CheckAndRecord, which pauses,
 * announces, checks, lets the caller place the result, records it and may end the run. RecordFound
 * records results that had no check of their own. Finish passes the accumulated summary, results
 * and link ledger to handleRunFinished, which stores, reports, records history and emits one end
 * event chosen by finalEvent. pageLinkWants, takenLinkCount and takenLinks apply the per-page link
 * limit to what a page yields.
 */
#include "engine/run_finishing.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace qm {

CheckSummary newCheckSummary(const std::string& runId, const Profile& profile) {
  CheckSummary summary;
  summary.RunID = runId;
  summary.ProfileName = profile.ProfileName;
  summary.Mode = profile.Mode;
  // Sitemap mode starts from the sitemap URL. Any other mode takes the first start URL, and an
  // empty start list leaves StartURL empty.
  if (profile.Mode == kModeSitemap) {
    summary.StartURL = profile.Sitemap.SitemapURL;
  } else if (!profile.Crawl.StartURLs.empty()) {
    summary.StartURL = profile.Crawl.StartURLs[0];
  }
  // Only the start time is stamped here; FinishedAt stays unset until handleRunFinished.
  summary.StartedAt = Timestamp::Now();
  return summary;
}

namespace {

// An empty JSON object with room for `members` members, which are then added
// in place: an event sent for every URL is built without regrowing its object.
Json objectWithRoom(size_t members) {
  Json object = Json::object();
  object.get_ref<Json::object_t&>().reserve(members);
  return object;
}

}  // namespace

Json checkingPayload(const std::string& runId, const std::string& url) {
  Json payload = objectWithRoom(2);
  payload["run_id"] = runId;
  payload["url"] = url;
  return payload;
}

Json progressPayload(const std::string& runId, const CheckSummary& summary, const std::string& currentUrl,
                     const CheckResult& check) {
  // Four and seven are the exact member counts added below, so a change to the keys should change
  // these numbers too.
  Json result = objectWithRoom(4);
  result["target_url"] = check.TargetURL;
  result["source_url"] = check.SourceURL;
  result["result"] = check.Result;
  result["result_detail"] = check.ResultDetail;
  Json payload = objectWithRoom(7);
  payload["run_id"] = runId;
  // These counters already include the current result, because record calls RecordResult before
  // building this payload.
  payload["pages_checked"] = summary.PagesChecked;
  payload["resources_checked"] = summary.ResourcesChecked;
  payload["links_found"] = summary.LinksFound;
  payload["problem_urls"] = summary.ProblemURLsUnique;
  payload["current_url"] = currentUrl;
  payload["result"] = std::move(result);
  return payload;
}

RunEvent finalEvent(const std::string& runId, const CheckSummary& summary, const std::vector<std::string>& savedFiles) {
  // The status picks the event: completed or limit_reached give a complete event with the summary,
  // and the two stop statuses give a stopped event with the stop reason. Any other value, the
  // empty string included, gives an error event.
  const std::string& status = summary.ExecutionStatus;
  Json payload = Json::object();
  payload["run_id"] = runId;
  if (status == kStatusCompleted || status == kStatusLimitReached) {
    payload["execution_status"] = status;
    payload["summary"] = toJson(summary);
    payload["saved_files"] = savedFiles;
    return {ports::kEventComplete, std::move(payload)};
  }
  if (status == kStatusStoppedManual || status == kStatusStoppedBlocked) {
    payload["execution_status"] = status;
    payload["stop_reason"] = summary.StopReason;
    payload["summary"] = toJson(summary);
    payload["saved_files"] = savedFiles;
    // blocked_url is added only when the summary has one, so a manual stop's payload has no such
    // key.
    if (!summary.BlockedURL.empty()) payload["blocked_url"] = summary.BlockedURL;
    return {ports::kEventStopped, std::move(payload)};
  }
  // An unrecognised status is reported as kStatusError whatever the summary holds; the stop reason
  // becomes the message and no summary is sent.
  payload["execution_status"] = kStatusError;
  payload["message"] = summary.StopReason;
  payload["saved_files"] = savedFiles;
  return {ports::kEventError, std::move(payload)};
}

void handleRunFinished(const std::string& runId, CheckSummary& summary, const std::vector<CheckResult>& results,
                       const LinkLedger& links, ports::ReportGenerator& reportGen, const Profile& profile,
                       ports::RunResultStore& resultStore, ports::RunHistoryStore& historyStore,
                       ports::EventEmitter& eventEmitter) {
  // Stamped first so that the reports and the summary in the end event both carry the end time.
  summary.FinishedAt = Timestamp::Now();
  // Every store failure is kept for the end event; the remaining steps are taken all the same.
  std::string storeError;
  // Each failed write adds its label, a colon and the error message, separated by "; " in call
  // order; a successful write adds nothing.
  auto keep = [&storeError](std::string_view what, const Status& saved) {
    if (saved) return;
    if (!storeError.empty()) storeError += "; ";
    storeError += std::string(what) + ": " + saved.error().Message();
  };
  keep("実行結果", resultStore.Save(runId, results));
  keep("リンク元", resultStore.SaveLinks(runId, results, links));
  // The generator's list counts even when it failed part-way.
  ports::SavedReports reports = reportGen.Save(runId, summary, results, links, profile.Output);
  const std::vector<std::string>& savedFiles = reports.Paths;

  RunHistory row;
  row.RunID = summary.RunID;
  row.ProfileName = summary.ProfileName;
  row.StartedAt = summary.StartedAt;
  row.ExecutionStatus = summary.ExecutionStatus;
  row.ProblemURLsUnique = summary.ProblemURLsUnique;
  row.PagesChecked = summary.PagesChecked;
  // With no report written, SavedFiles stays unset rather than holding an empty list.
  if (!savedFiles.empty()) row.SavedFiles = TextList(savedFiles);
  row.StopReason = summary.StopReason;
  row.RunKind = summary.RunKind;
  keep("実行履歴", historyStore.Save(row));

  // Built after every write so that the optional report_error and store_error keys come after the
  // status keys.
  RunEvent event = finalEvent(runId, summary, savedFiles);
  // A report that could not be written (a full disk) is said in the end event;
  // the run itself is recorded all the same.
  if (reports.Err) event.Payload["report_error"] = reports.Err->Message();
  // Results or a history row that could not be stored: the run may be missing from the
  // result screen and the history, which the window and the command line say.
  if (!storeError.empty()) event.Payload["store_error"] = storeError;
  eventEmitter.Emit(event.Name, event.Payload);
}

// Summary is built from runId before runId_ moves it in; this holds only while Summary is declared
// before runId_. The caller must keep profile, ports and run alive for the whole RunState.
RunState::RunState(std::string runId, const qm::Profile& profile, const ports::EnginePorts& ports,
                   const CancelToken& run)
    : Summary(newCheckSummary(runId, profile)), runId_(std::move(runId)), profile_(profile), ports_(ports), run_(run) {}

RunState::Checked RunState::CheckAndRecord(const std::string& url, const ports::LinkWants& wants,
                                           const std::function<void(CheckResult&)>& place) {
  // The pause comes before every request, the first included.
  ports_.Pauses.Wait(profile_.Request.IntervalSeconds);
  ports_.Events.Emit(ports::kEventChecking, checkingPayload(runId_, url));
  Result<ports::CheckOutcome> checked = ports_.Checker.Get(run_, url, profile_, wants);
  // Checked after the request returns and before its outcome is read, so even a successful result
  // of a cancelled request is dropped and the run becomes a manual stop.
  if (run_.stop_requested()) {
    StopManually();
    return {.Ended = Step::RunEnded, .Links = {}};
  }
  // A failed check leaves Results and Summary unchanged.
  if (!checked) return {.Ended = Step::Failed, .Links = {}};
  // place runs before record so that the counters and the progress event see what the engine
  // filled in.
  place(checked->Result);
  // Only a result with a source URL gets a link text from the ledger.
  if (!checked->Result.SourceURL.empty()) checked->Result.AnchorText = Links.FirstLinkText(url);
  Links.SetRedirectStatus(url, checked->RedirectStatus);
  record(std::move(checked->Result), url);
  // A blocked result is still counted, kept and announced before the run ends; Results.back() is
  // the result just moved in.
  if (stopOnBlocked(Results.back(), url)) return {.Ended = Step::RunEnded, .Links = {}};
  return {.Ended = Step::Recorded, .Links = std::move(checked->Links)};
}

void RunState::record(CheckResult result, const std::string& currentUrl) {
  Summary.RecordResult(result);
  Results.push_back(std::move(result));
  ports_.Events.Emit(ports::kEventProgress, progressPayload(runId_, Summary, currentUrl, Results.back()));
}

bool RunState::stopOnBlocked(const CheckResult& result, const std::string& url) {
  if (!result.IsBlocked() || !profile_.Check.StopOnBlocked) return false;
  Summary.ExecutionStatus = kStatusStoppedBlocked;
  Summary.StopReason = "blocked (" + std::to_string(result.StatusCode) + ") at " + url;
  Summary.BlockedURL = url;
  return true;
}

void RunState::RecordFound(CheckResult result) {
  // Copied before the move so that the progress event can still name the target as the current
  // URL.
  std::string target = result.TargetURL;
  record(std::move(result), target);
}

void RunState::StopManually() {
  // Only marks how the run ended; it stops no loop by itself.
  Summary.ExecutionStatus = kStatusStoppedManual;
  Summary.StopReason = kStopReasonManual;
}

void RunState::Finish() {
  handleRunFinished(runId_, Summary, Results, Links, ports_.Reports, profile_, ports_.Results, ports_.History,
                    ports_.Events);
}

ports::LinkWants pageLinkWants(const Profile& profile, bool onExternalPages) {
  // The same limit caps page links and resource links; resource links are capped at 0 when
  // resources are not checked.
  auto limit = static_cast<size_t>(effectiveMaxLinksPerPage(profile.Check));
  return {
      .Links = limit, .ResourceLinks = profile.Check.NonHTMLResources ? limit : 0, .OnExternalPages = onExternalPages};
}

size_t takenLinkCount(const std::vector<std::string>& links, const Profile& profile) {
  // With a limit of 100, a page of 120 links yields 100 and a page of 30 yields 30.
  return std::min(links.size(), static_cast<size_t>(effectiveMaxLinksPerPage(profile.Check)));
}

namespace {

// A page's text list may be shorter than its link list (a checker that gives no texts).
const std::string& textAt(const std::vector<std::string>& texts, size_t i) {
  // Static, so the returned reference outlives the call, which TakenLink needs because it keeps
  // references.
  static const std::string kNoText;
  return i < texts.size() ? texts[i] : kNoText;
}

}  // namespace

std::vector<TakenLink> takenLinks(const ports::PageLinks& found, const Profile& profile, CheckSummary& summary) {
  std::vector<TakenLink> taken;
  size_t pageLinks = takenLinkCount(found.Links, profile);
  // Only page links are added to LinksFound; the resource links taken below are not counted.
  summary.LinksFound += static_cast<int64_t>(pageLinks);
  // Each TakenLink refers into found, so found must outlive the returned vector.
  for (size_t i = 0; i < pageLinks; ++i) taken.push_back({found.Links[i], textAt(found.LinkTexts, i)});
  if (!profile.Check.NonHTMLResources) return taken;
  // Resource links get their own cap of the same size, so a page can yield up to twice the limit.
  size_t resources = takenLinkCount(found.ResourceLinks, profile);
  for (size_t i = 0; i < resources; ++i) taken.push_back({found.ResourceLinks[i], textAt(found.ResourceLinkTexts, i)});
  return taken;
}

}  // namespace qm
