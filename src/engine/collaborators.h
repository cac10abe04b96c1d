#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/cancel.h"
#include "base/error.h"
#include "model/check_result.h"
#include "model/json.h"
#include "model/profile.h"

// What the engines reach outside themselves through. The engines know only
// these interfaces; the application wires the concrete classes in.
namespace qm::engine {

class LinkChecker {
 public:
  virtual ~LinkChecker() = default;
  // Checks one URL. Request failures come back as "timeout" results, not errors.
  virtual Result<CheckResult> Get(const CancelToken& run, const std::string& url, const Profile& profile) = 0;
};

class RateLimiter {
 public:
  virtual ~RateLimiter() = default;
  // Pauses for `seconds` (nothing when 0 or less).
  virtual void Wait(double seconds) = 0;
};

class URLNormalizer {
 public:
  virtual ~URLNormalizer() = default;
  // The canonical absolute URL of `raw` found on `base` (empty for start URLs).
  [[nodiscard]] virtual Result<std::string> Normalize(std::string_view raw, std::string_view base,
                                                      const ExcludeConfig& exclude) const = 0;
};

class RobotsCache {
 public:
  virtual ~RobotsCache() = default;
  // Reads the robots.txt of every origin ("scheme://host[:port]"); returns when all are read or failed.
  // A cancelled `run` aborts the request in flight and skips the rest.
  virtual void Fetch(const std::vector<std::string>& origins, const CancelToken& run) = 0;
  [[nodiscard]] virtual bool IsDisallowed(const std::string& url) const = 0;
};

// The files a report generator wrote, also when it then failed.
struct SavedReports {
  std::vector<std::string> Paths;
  std::optional<Error> Err;
};

class ReportGenerator {
 public:
  virtual ~ReportGenerator() = default;
  virtual SavedReports Save(const std::string& runId, const CheckSummary& summary,
                            const std::vector<CheckResult>& results, const OutputConfig& output) = 0;
};

// One page of a run's stored results and the number of all of them.
struct ResultPage {
  std::vector<CheckResult> Results;
  int64_t Total = 0;
};

class RunResultStore {
 public:
  virtual ~RunResultStore() = default;
  [[nodiscard]] virtual Result<ResultPage> Get(const std::string& runId, int64_t offset, int64_t limit) const = 0;
  virtual Status Save(const std::string& runId, const std::vector<CheckResult>& results) = 0;
};

class RunHistoryStore {
 public:
  virtual ~RunHistoryStore() = default;
  [[nodiscard]] virtual Result<std::vector<RunHistory>> List(int limit) const = 0;
  virtual Status Save(const RunHistory& row) = 0;
};

class EventEmitter {
 public:
  virtual ~EventEmitter() = default;
  // Sends one event with a JSON object payload to the user interface.
  virtual void Emit(const std::string& name, const Json& payload) = 0;
};

}  // namespace qm::engine
