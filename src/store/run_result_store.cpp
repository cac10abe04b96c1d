/*
 * Stores each run's check results as one compact JSON array file and, beside it, a line-based file
 * of reference counts, redirect statuses and per-URL references. Save streams the array element by
 * element through PieceWriter into a ReplacingFile and checks the byte cap as it goes, so it never
 * commits a file that Get would refuse. Get reads the file under that same cap and takes its page
 * from the fast scanner, falling back to decodeWholePage. SaveLinks writes a totals line and then
 * one line per target. GetLinkTotals reads only that first line, and GetReferenceLists uses those
 * totals to choose the wanted targets before it parses any other line.
 */
#include "store/run_result_store.h"

#include <algorithm>
#include <fstream>
#include <unordered_set>

#include "base/file_io.h"
#include "base/path_text.h"
#include "model/json.h"
#include "store/result_array_scan.h"
#include "store/store_errors.h"
#include "store/store_files.h"

namespace qm {
namespace {

// Decodes the whole file, the one authority on what a valid result file is.
Result<ports::ResultPage> decodeWholePage(std::string_view bytes, uint64_t offset, uint64_t limit) {
  // Any decode error fails the whole call, even one in an element outside the page, so the
  // fallback from Get returns the decoder's own error unchanged.
  auto results = store::parseList<CheckResult>(bytes);
  if (!results) return std::unexpected(results.error());
  ports::ResultPage page;
  page.Total = static_cast<int64_t>(results->size());
  // An offset at or past the end gives an empty page that still carries the full Total: 12 results
  // with offset 40 give no results and Total 12.
  if (offset < results->size()) {
    auto first = results->begin() + static_cast<std::ptrdiff_t>(offset);
    // The end is clamped to the size: 12 results with offset 10 and limit 5 end at min(12, 15) =
    // 12, giving elements 10 and 11.
    auto last = results->begin() + static_cast<std::ptrdiff_t>(std::min<uint64_t>(results->size(), offset + limit));
    // The decoded vector is discarded after this, so the page's elements are moved out of it
    // rather than copied.
    page.Results.assign(std::make_move_iterator(first), std::make_move_iterator(last));
  }
  return page;
}

// Bytes gathered and written in pieces of about 64 KiB: a run's file is never held whole in memory.
class PieceWriter {
 public:
  explicit PieceWriter(ReplacingFile& file) : file_(file) {}
  Status Add(std::string_view bytes) {
    piece_ += bytes;
    // A piece is written once it reaches kPieceSize. One large Add is therefore written whole in a
    // single Write, and smaller pieces wait for the next Add or for Commit.
    return piece_.size() < kPieceSize ? Status{} : flush();
  }
  Status Commit() {
    // The last partial piece has to be written before Commit, or the tail of the file would be
    // missing from what is committed.
    if (auto written = flush(); !written) return written;
    return file_.Commit();
  }

 private:
  static constexpr size_t kPieceSize = 64 * 1024;
  Status flush() {
    Status written = file_.Write(piece_);
    // The piece is cleared even when the write fails; every caller stops at the first failed
    // Status.
    piece_.clear();
    return written;
  }
  // Held by reference, so the ReplacingFile must outlive the writer; in Save and SaveLinks both
  // are locals of the same call.
  ReplacingFile& file_;
  std::string piece_;
};

// The distinct target URLs of the results, in order.
std::vector<std::string_view> distinctTargets(const std::vector<CheckResult>& results) {
  std::vector<std::string_view> targets;
  // Holds views into the results' TargetURL strings, so `results` must stay alive for as long as
  // the returned views are used.
  std::unordered_set<std::string_view> seen;
  for (const CheckResult& result : results) {
    // insert(...).second is true only for the first sighting: targets p/0, p/1, p/2, p/1 give p/0,
    // p/1, p/2.
    if (seen.insert(result.TargetURL).second) targets.push_back(result.TargetURL);
  }
  return targets;
}

// The first line of a file, read up to `maxBytes`; kErrNotFound when there is no file.
Result<std::string> readFirstLine(const std::string& path, size_t maxBytes) {
  std::ifstream in(pathFromUtf8(path), std::ios::binary);
  if (!in) {
    // Tells a missing file (kErrNotFound) apart from a path that exists but will not open.
    if (nothingAt(path)) return std::unexpected(kErrNotFound);
    return std::unexpected(Error("open " + path));
  }
  std::string line;
  char c = 0;
  // Reads until the first newline or the end of the file, without keeping the newline; a file with
  // no newline yields all of its bytes as the line.
  while (in.get(c) && c != '\n') {
    // The check comes before appending, so a line of exactly maxBytes is accepted and one byte
    // more fails.
    if (line.size() >= maxBytes) return std::unexpected(fileTooLarge(path));
    line += c;
  }
  // Only bad() counts as an error here, because reaching the end of the file sets eof and fail as
  // a matter of course.
  if (in.bad()) return std::unexpected(Error("read " + path));
  return line;
}

// The integer values of the object `member` of a stored object, by key; anything else is skipped.
std::unordered_map<std::string, int64_t> integersIn(const Json& object, const char* member) {
  std::unordered_map<std::string, int64_t> values;
  auto found = object.find(member);
  // A missing member or one that is not an object gives an empty map: "reference_counts":[1]
  // yields no counts.
  if (found == object.end() || !found->is_object()) return values;
  for (const auto& [key, value] : found->items()) {
    // Values that are not integers, such as a count stored as "x", are dropped, so that target
    // reads as having no count.
    if (value.is_number_integer()) values.emplace(key, value.get<int64_t>());
  }
  return values;
}

// A text member of a stored object; anything else reads as empty.
std::string textMember(const Json& object, const char* key) {
  auto found = object.find(key);
  // A value of another type, such as "source_url":1, reads as the empty string.
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace

Result<std::unique_ptr<JsonRunResultStore>> newRunResultStore(const std::string& dataDir) {
  std::string dir = dataDir + "/results";
  // A failed creation returns its error as it is; the tests expect it to begin with "mkdir ".
  if (auto made = createDirectories(dir); !made) return std::unexpected(made.error());
  removeStaleTemporaries(dir, store::kStaleTemporaryAge);
  return std::make_unique<JsonRunResultStore>(std::move(dir));
}

// dir_ + "/" + runId + ".json".
std::string JsonRunResultStore::FilePath(const std::string& runId) const { return store::jsonFilePath(dir_, runId); }

Status JsonRunResultStore::Save(const std::string& runId, const std::vector<CheckResult>& results) {
  // An id containing a slash, a backslash, NUL or ".." reads as a missing run, so nothing can be
  // written outside dir_.
  if (!store::isPlainFileId(runId)) return std::unexpected(kErrNotFound);
  auto file = ReplacingFile::Create(FilePath(runId), store::kJsonFileMode);
  if (!file) return std::unexpected(file.error());
  // Element by element: the same bytes as one array, without the whole run in memory twice.
  PieceWriter writer(*file);
  // Running total of bytes produced so far, including the opening "[" and the commas.
  size_t bytes = 0;
  for (size_t i = 0; i < results.size(); ++i) {
    // The first element opens the array and each later one carries its leading comma, so the
    // pieces join into exactly one compact array; the large-run test compares the two byte for
    // byte.
    std::string element = i > 0 ? "," : "[";
    element += writeJson(toJson(results[i]), JsonStyle::Compact);
    // A file that Get would refuse is not written; the ending "]" counts too.
    bytes += element.size();
    // With a cap equal to the size S of a three-result file, the third element brings `bytes` to
    // S-1, and S-1+1 does not pass the cap. A fourth element would, and returning before Commit
    // leaves the run's earlier file in place.
    if (bytes + 1 > maxResultFileBytes_) return std::unexpected(resultFileTooLarge(runId));
    if (auto written = writer.Add(element); !written) return written;
  }
  // An empty run never opened the array, so "[]" is written whole; this closing text is not
  // checked against the cap again.
  if (auto written = writer.Add(results.empty() ? "[]" : "]"); !written) return written;
  return writer.Commit();
}

// The message gives the cap in MiB and the file path, and carries kErrFileTooLarge as its cause so
// callers can test it with Is. The shift rounds down, so a cap below 1 MiB shows as 0.
Error JsonRunResultStore::resultFileTooLarge(const std::string& runId) const {
  return Error::WithCause(
      "実行結果のファイルが上限の " + std::to_string(maxResultFileBytes_ >> 20) + " MiB を超えます: " + FilePath(runId),
      kErrFileTooLarge);
}

std::string JsonRunResultStore::LinksFilePath(const std::string& runId) const {
  // Unlike FilePath, this does not check the id; SaveLinks and GetLinkTotals check it before they
  // use the path.
  return dir_ + "/" + runId + ".references.jsonl";
}

Status JsonRunResultStore::SaveLinks(const std::string& runId, const std::vector<CheckResult>& results,
                                     const LinkLedger& ledger) {
  if (!store::isPlainFileId(runId)) return std::unexpected(kErrNotFound);
  auto file = ReplacingFile::Create(LinksFilePath(runId), store::kJsonFileMode);
  if (!file) return std::unexpected(file.error());
  // Targets come in order of first appearance in the results, so lines follow the results and a
  // URL listed twice gets one line.
  const std::vector<std::string_view> targets = distinctTargets(results);
  // The targets are distinct: both objects are made from their member lists at
  // once, since adding keys one by one searches the object each time.
  std::vector<std::pair<std::string, Json>> counts;
  std::vector<std::pair<std::string, Json>> redirects;
  for (std::string_view view : targets) {
    std::string target(view);
    // Only counts above zero are kept. The loop runs over the results' targets, so a ledger URL
    // that is not among the results is left out of both objects.
    if (int64_t total = ledger.ReferenceTotal(target); total > 0) counts.emplace_back(target, total);
    // Only nonzero statuses go into redirect_statuses.
    if (int64_t status = ledger.RedirectStatus(target); status != 0) redirects.emplace_back(target, status);
  }
  PieceWriter writer(*file);
  Json totals = Json::object();
  totals["reference_counts"] =
      Json::object_t(std::make_move_iterator(counts.begin()), std::make_move_iterator(counts.end()));
  totals["redirect_statuses"] =
      Json::object_t(std::make_move_iterator(redirects.begin()), std::make_move_iterator(redirects.end()));
  // The totals line is written first because GetLinkTotals reads nothing past the first line.
  if (auto written = writer.Add(writeJson(totals, JsonStyle::Compact) + "\n"); !written) return written;
  for (std::string_view view : targets) {
    std::string target(view);
    ReferenceList list = ledger.References(target);
    // A target with no stored references gets no line of its own.
    if (list.References.empty()) continue;
    Json references = Json::array();
    for (const LinkReference& reference : list.References) {
      Json entry = Json::object();
      entry["source_url"] = reference.SourceURL;
      entry["link_text"] = reference.LinkText;
      references.push_back(std::move(entry));
    }
    Json line = Json::object();
    // GetReferenceLists finds these lines by their leading bytes {"target_url": followed later by
    // ,"references":, which is the order shown in the test's expected file.
    line["target_url"] = target;
    line["references"] = std::move(references);
    if (auto written = writer.Add(writeJson(line, JsonStyle::Compact) + "\n"); !written) return written;
  }
  return writer.Commit();
}

Result<LinkTotals> JsonRunResultStore::GetLinkTotals(const std::string& runId) const {
  if (!store::isPlainFileId(runId)) return std::unexpected(kErrNotFound);
  // Only the first line is read, capped at kMaxLinkTotalsBytes, so reading the totals never reads
  // the references that follow. A missing file gives kErrNotFound.
  auto line = readFirstLine(LinksFilePath(runId), kMaxLinkTotalsBytes);
  if (!line) return std::unexpected(line.error());
  // An empty file gives an empty line and a parse error. A line such as [1,2] parses but fails the
  // object check below.
  auto json = parseJson(*line);
  if (!json) return std::unexpected(json.error());
  if (!json->is_object()) return std::unexpected(Error("references file: no totals"));
  return LinkTotals{.ReferenceCounts = integersIn(*json, "reference_counts"),
                    .RedirectStatuses = integersIn(*json, "redirect_statuses")};
}

Result<ReferencePage> JsonRunResultStore::GetReferences(const std::string& runId, const std::string& target,
                                                        int64_t offset, int64_t limit) const {
  // A one-target set; any error, such as a missing file, is passed on.
  auto lists = GetReferenceLists(runId, {target});
  if (!lists) return std::unexpected(lists.error());
  ReferencePage page;
  auto found = lists->find(target);
  // A target with no stored count gives an empty page with Total 0.
  if (found == lists->end()) return page;
  ReferenceList& list = found->second;
  // Total is the stored count, which can be larger than the number of references kept.
  page.Total = list.Total;
  // Negative values count as 0. The loop stops after `count` references or at the end of the list,
  // so an offset past the end gives no references.
  const auto from = static_cast<size_t>(std::max<int64_t>(offset, 0));
  const auto count = static_cast<size_t>(std::max<int64_t>(limit, 0));
  for (size_t i = from; i < list.References.size() && i - from < count; ++i) {
    page.References.push_back(std::move(list.References[i]));
  }
  return page;
}

Result<std::unordered_map<std::string, ReferenceList>> JsonRunResultStore::GetReferenceLists(
    const std::string& runId, const std::unordered_set<std::string>& targets) const {
  // The totals decide which targets have references, and a failure to read them fails the whole
  // call.
  auto totals = GetLinkTotals(runId);
  if (!totals) return std::unexpected(totals.error());
  std::unordered_map<std::string, ReferenceList> lists;
  // Each URL asked for by its key as written at the start of its line.
  std::unordered_map<std::string, ReferenceList*> byWrittenKey;
  for (const std::string& target : targets) {
    auto counted = totals->ReferenceCounts.find(target);
    // Targets without a count get no entry at all, so the returned map holds only referenced
    // targets.
    if (counted == totals->ReferenceCounts.end()) continue;
    ReferenceList& list = lists[target];
    list.Total = counted->second;
    // The key is the JSON text of the URL, quotes and escapes included: the same bytes SaveLinks
    // wrote after "target_url":. The pointers stay valid as `lists` grows, because an
    // unordered_map does not move its elements when inserting.
    byWrittenKey.emplace(writeJson(Json(target), JsonStyle::Compact), &list);
  }
  // When no wanted target has references, the links file is not read past its first line.
  if (lists.empty()) return lists;

  // The whole file is read under kMaxLinksFileBytes.
  auto bytes = store::readStoredFile(LinksFilePath(runId), kMaxLinksFileBytes);
  if (!bytes) return std::unexpected(bytes.error());
  constexpr std::string_view kStart = "{\"target_url\":";
  constexpr std::string_view kAfterKey = ",\"references\":";
  std::string_view rest(*bytes);
  // Only lines ending in '\n' are examined, so a last line without one is ignored. The totals line
  // is skipped below because it does not start with kStart.
  for (size_t end = rest.find('\n'); end != std::string_view::npos; end = rest.find('\n')) {
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    // A quote inside a JSON string is always escaped, so the first kAfterKey ends the
    // key: only the lines of the URLs asked for are decoded.
    const size_t keyEnd = line.find(kAfterKey);
    if (!line.starts_with(kStart) || keyEnd == std::string_view::npos) continue;
    auto wanted = byWrittenKey.find(std::string(line.substr(kStart.size(), keyEnd - kStart.size())));
    if (wanted == byWrittenKey.end()) continue;
    auto json = parseJson(line);
    // A damaged line is skipped rather than failing the call.
    if (!json || !json->is_object()) continue;
    auto references = json->find("references");
    if (references == json->end() || !references->is_array()) continue;
    for (const Json& entry : *references) {
      // Entries that are not objects, such as 7, are skipped, and a missing or non-text member
      // reads as "".
      if (!entry.is_object()) continue;
      wanted->second->References.push_back({textMember(entry, "source_url"), textMember(entry, "link_text")});
    }
  }
  return lists;
}

Result<ports::ResultPage> JsonRunResultStore::Get(const std::string& runId, int64_t offset, int64_t limit) const {
  if (!store::isPlainFileId(runId)) return std::unexpected(kErrNotFound);
  // Reads under the same cap that Save keeps to, so what Save wrote can be read back.
  auto bytes = store::readStoredFile(FilePath(runId), maxResultFileBytes_);
  if (!bytes) {
    // Re-made with this store's message, which names the cap in MiB; it still tests as
    // Is(kErrFileTooLarge).
    if (bytes.error().Is(kErrFileTooLarge)) return std::unexpected(resultFileTooLarge(runId));
    return std::unexpected(bytes.error());
  }
  // Negative values count as 0: offset -3 with limit 2 gives results 0 and 1.
  auto from = static_cast<uint64_t>(std::max<int64_t>(offset, 0));
  auto count = static_cast<uint64_t>(std::max<int64_t>(limit, 0));
  // The scanner counts the results without building them and decodes only the
  // page; what it is unsure of goes to the full decode.
  if (auto scanned = store::scanResultArray(*bytes, from, count)) {
    return ports::ResultPage{std::move(scanned->Results), scanned->Total};
  }
  // Reached for files the scanner declines, such as one with a byte-order mark, a repeated key or
  // a top-level null.
  return decodeWholePage(*bytes, from, count);
}

}  // namespace qm
