#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ports/robots_policy.h"

namespace qm {

// The rules of one host: path prefixes that may not be fetched, in file order,
// escaped as the paths they are compared with are.
// Never changed once in the cache.
struct RobotsEntry {
  std::vector<std::string> Disallowed;
};

// Reads a robots.txt body as it arrives, line by line, keeping the disallow
// values of every group addressed to "*", "quillmarssh" or the product token
// "quillmarsh" (any letter case). Lines end in LF, CR LF or CR alone; a UTF-8
// byte order mark before the first is passed over. Reading stops for good at
// a line that, with its line end, does not fit in 65536 bytes.
class RobotsTxtParser {
 public:
  explicit RobotsTxtParser(RobotsEntry& entry) : entry_(entry) {}

  // False once reading has stopped (the rest of the body is not wanted).
  bool Feed(std::string_view chunk);
  // The end of the body: handles a last line without line feed.
  void Finish();

 private:
  void handleLine(std::string_view line);

  RobotsEntry& entry_;
  std::string pending_;
  bool stopped_ = false;
  bool firstLine_ = true;
  bool afterCarriageReturn_ = false;  // the last line ended in CR: a line feed next belongs to it
  bool inGroup_ = false;
  bool ruleSeen_ = false;
};

// Fills `entry` from a whole robots.txt body.
void parseRobotsTxt(std::string_view body, RobotsEntry& entry);

// The application's one cache of robots.txt rules, by host (lower case, port
// included where the URL gives one). Safe for concurrent use.
class RobotsTxtCache : public ports::RobotsPolicy {
 public:
  RobotsTxtCache() = default;

  void Fetch(const std::vector<std::string>& origins, const CancelToken& run) override;
  [[nodiscard]] bool IsDisallowed(const std::string& url) const override;

  // One robots.txt request: the rules when it answered 200, else nothing.
  [[nodiscard]] static std::optional<RobotsEntry> TryFetch(const std::string& robotsUrl, const CancelToken& run);

  static constexpr std::chrono::seconds kRequestTimeout{10};
  // Only this much of a robots.txt body is read (the least a crawler may read by RFC 9309).
  static constexpr size_t kMaxRobotsTxt = 500 * 1024;

 private:
  mutable std::shared_mutex mu_;
  std::unordered_map<std::string, std::shared_ptr<const RobotsEntry>> entries_;
};

}  // namespace qm
