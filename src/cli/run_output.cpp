/*
 * Turns a finished run's RunOutcome into standard output in one of three forms, chosen by
 * formatRun. Plain text percent-encodes site data so that each value stays on one terminal line.
 * JSON writes null where there is no comparison or no error. Markdown reuses problemsCopyText and
 * appends error sections after it. newProblemFlags builds the IsNew flags that all three forms
 * read, by matching each current problem against the previous run's problems on label and target.
 */
#include "cli/run_output.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

#include "cli/markdown_copy.h"

namespace qm::cli {
namespace {

using ProblemKey = std::pair<std::string, std::string>;
// The label is part of the key, so a URL that was 404 last run and is 5xx now counts as a new
// problem.
ProblemKey keyOf(const CheckResult& result) { return {result.Result, result.TargetURL}; }

// A missing key or a non-integer value (a float, a string) counts as 0, so a summary lacking a
// field still prints a number.
int64_t count(const Json& summary, const char* key) {
  auto found = summary.find(key);
  return found != summary.end() && found->is_number_integer() ? found->get<int64_t>() : 0;
}

std::string breakdownText(const Json& summary, const char* key) {
  // An absent breakdown object gives "404 0, 5xx 0, timeout 0, blocked 0" rather than failing.
  Json breakdown = summary.value(key, Json::object());
  return "404 " + std::to_string(count(breakdown, "not_found")) + ", 5xx " +
         std::to_string(count(breakdown, "server_error")) + ", timeout " + std::to_string(count(breakdown, "timeout")) +
         ", blocked " + std::to_string(count(breakdown, "blocked"));
}

// "Label: message" for a write that failed at the end of the run.
std::string errorLine(std::string_view label, const std::optional<std::string>& message) {
  // Gives an empty string when there is no message, so formatText can append the result
  // unconditionally.
  return message ? std::string(label) + ": " + percentEncodeUnsafe(*message) + "\n" : std::string();
}

// A Markdown section after the copied text: a heading and the message.
void addErrorSection(std::string& text, std::string_view heading, const std::optional<std::string>& message) {
  if (!message) return;
  // The separating blank line is added only after existing text. With a store error the copied
  // list is empty, so the section opens the output.
  if (!text.empty()) text += "\n";
  // Unlike errorLine, the message goes through markdownText, since this text is read as Markdown.
  text += "## " + std::string(heading) + "\n\n" + markdownText(*message) + "\n";
}

std::string formatText(const RunOutcome& o) {
  const Json& s = o.Summary;
  std::string text;
  // The profile name is percent-encoded; Mode and the other run fields are written as they are.
  text += "Profile:   " + percentEncodeUnsafe(o.ProfileName) + " (" + o.Mode + ")\n";
  text += "Run:       " + o.RunID + ", " + o.ExecutionStatus;
  if (!o.StopReason.empty()) text += " (" + percentEncodeUnsafe(o.StopReason) + ")";
  text += "\n";
  // A summary without started_at leaves the label with nothing after it.
  text += "Started:   " + s.value("started_at", std::string()) + "\n";
  text += "Finished:  " + s.value("finished_at", std::string()) + "\n";
  text += "Checked:   " + std::to_string(count(s, "pages_checked")) + " pages, " +
          std::to_string(count(s, "resources_checked")) + " resources, " + std::to_string(count(s, "links_found")) +
          " links found\n";
  text += "Problems:  " + std::to_string(count(s, "problem_urls_unique")) +
          " URLs (internal: " + breakdownText(s, "errors_internal") +
          "; external: " + breakdownText(s, "errors_external") + ")\n";
  // This line appears only when the run was compared with a previous one.
  if (o.PreviousRunID) text += "New:       " + std::to_string(o.NewCount()) + " since run " + *o.PreviousRunID + "\n";
  for (size_t i = 0; i < o.SavedFiles.size(); ++i) {
    // Later paths are indented to the width of "Reports:   " so the list lines up under the first.
    text += (i == 0 ? "Reports:   " : "           ") + percentEncodeUnsafe(o.SavedFiles[i]) + "\n";
  }
  text += errorLine("Report error", o.ReportError);
  text += errorLine("Store error", o.StoreError);
  // The blank line before the problem list is written only when there is a list.
  if (!o.Problems.empty()) text += "\n";
  for (size_t i = 0; i < o.Problems.size(); ++i) {
    const CheckResult& p = o.Problems[i];
    // The bounds check keeps the marker off when IsNew is empty (no comparison) or shorter than
    // Problems.
    bool isNew = i < o.IsNew.size() && o.IsNew[i];
    text += (isNew ? "new  " : "") + p.Result + "  " + percentEncodeUnsafe(p.TargetURL);
    // The detail is printed only when it adds to the label; a detail equal to the label would just
    // repeat it.
    if (!p.ResultDetail.empty() && p.ResultDetail != p.Result) text += "  " + percentEncodeUnsafe(p.ResultDetail);
    text += "  (on " + percentEncodeUnsafe(p.SourceURL) + ")\n";
  }
  return text;
}

std::string formatJson(const RunOutcome& o) {
  Json problems = Json::array();
  for (size_t i = 0; i < o.Problems.size(); ++i) {
    Json problem = toJson(o.Problems[i]);
    // Null rather than false without a comparison, so a reader can tell "not compared" from "not
    // new". IsNew is indexed directly, so it must hold one flag per problem whenever PreviousRunID
    // is set.
    problem["new"] = o.PreviousRunID ? Json(o.IsNew[i]) : Json();
    problems.push_back(std::move(problem));
  }
  Json out = Json::object();
  out["run_id"] = o.RunID;
  out["profile_id"] = o.ProfileID;
  out["profile_name"] = o.ProfileName;
  out["mode"] = o.Mode;
  out["execution_status"] = o.ExecutionStatus;
  // Written as an empty string when the run had no stop reason, not as null.
  out["stop_reason"] = o.StopReason;
  out["summary"] = o.Summary;
  out["saved_files"] = o.SavedFiles;
  out["report_error"] = o.ReportError ? Json(*o.ReportError) : Json();
  out["store_error"] = o.StoreError ? Json(*o.StoreError) : Json();
  out["previous_run_id"] = o.PreviousRunID ? Json(*o.PreviousRunID) : Json();
  out["new_problem_count"] = o.PreviousRunID ? Json(o.NewCount()) : Json();
  // Null rather than an empty array under a store error: an empty array would read as a run with
  // no problems.
  out["problems"] = o.StoreError ? Json() : std::move(problems);
  return writeJson(out, JsonStyle::Indented) + "\n";
}

std::string formatMarkdown(const RunOutcome& o) {
  // Without stored results there is no problem list to copy, and "none found" would be untrue.
  std::string text = o.StoreError ? std::string() : problemsCopyText(o.Problems);
  // With a comparison, a second list under the new-problems heading follows the full list after a
  // blank line.
  if (o.PreviousRunID) {
    std::vector<CheckResult> fresh;
    for (size_t i = 0; i < o.Problems.size(); ++i) {
      // Same precondition as in formatJson: one IsNew flag per problem.
      if (o.IsNew[i]) fresh.push_back(o.Problems[i]);
    }
    text += "\n" + problemsCopyText(fresh, true);
  }
  // After the text the result screen copies, so that the copy stays the same.
  addErrorSection(text, "CSVレポートの保存エラー", o.ReportError);
  // The store error section comes after the report error section.
  addErrorSection(text, "実行結果の保存エラー", o.StoreError);
  return text;
}

}  // namespace

// Zero without a comparison, since IsNew is then empty.
size_t RunOutcome::NewCount() const { return static_cast<size_t>(std::count(IsNew.begin(), IsNew.end(), true)); }

// Only the previous run's problems go into the set, so a URL that was ok before still makes a
// current problem new. A non-problem in `current` always gets false. For example, previous
// {("404", /x)} against current {404 /x, 404 /y, ok /z} gives {false, true, false}.
std::vector<bool> newProblemFlags(const std::vector<CheckResult>& current, const std::vector<CheckResult>& previous) {
  std::set<ProblemKey> before;
  for (const auto& result : previous) {
    if (result.IsProblem()) before.insert(keyOf(result));
  }
  std::vector<bool> flags;
  flags.reserve(current.size());
  for (const auto& result : current) flags.push_back(result.IsProblem() && !before.contains(keyOf(result)));
  return flags;
}

// Text and any value not listed in the switch fall through to formatText.
std::string formatRun(const RunOutcome& outcome, OutputFormat format) {
  switch (format) {
    case OutputFormat::Json: return formatJson(outcome);
    case OutputFormat::Markdown: return formatMarkdown(outcome);
    case OutputFormat::Text: break;
  }
  return formatText(outcome);
}

}  // namespace qm::cli
