#include "http/head_reader.h"

#include "base/text.h"

namespace qm::http {
namespace {

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return text;
}

constexpr std::string_view kBlanks = " \t";

// A status line as the HTTP library takes one: "HTTP/" in any case first.
bool isStatusLine(std::string_view line) { return equalsIgnoringAsciiCase(line.substr(0, 5), "HTTP/"); }

// "HTTP/1.1 301 Moved", "http/1.1  404" or "HTTP/2 200": the three digits after
// the version and its blanks; 0 when they are not a status from 100 to 999.
int64_t statusOfLine(std::string_view line) {
  size_t at = line.find_first_not_of(kBlanks, line.find_first_of(kBlanks));
  if (at == std::string_view::npos || line.size() < at + 3) return 0;
  int64_t code = 0;
  for (char c : line.substr(at, 3)) {
    if (c < '0' || c > '9') return 0;
    code = code * 10 + (c - '0');
  }
  bool longer = line.size() > at + 3 && line[at + 3] >= '0' && line[at + 3] <= '9';
  return code >= 100 && !longer ? code : 0;
}

}  // namespace

bool HeadReader::Add(std::string_view line) {
  if (done_) return false;  // trailers of a chunked body
  if (isStatusLine(line)) {
    head_ = ResponseHead{.Status = statusOfLine(line)};
    contentTypeSeen_ = false;
    locationSeen_ = false;
    return false;
  }
  line = trimmed(line);
  if (line.empty()) {
    done_ = isFinal();
    return done_;
  }
  size_t colon = line.find(':');
  if (colon == std::string_view::npos) return false;
  std::string name = toLowerAscii(trimmed(line.substr(0, colon)));
  std::string_view value = trimmed(line.substr(colon + 1));
  if (name == "content-type" && !contentTypeSeen_) {
    head_.ContentType = value;
    contentTypeSeen_ = true;
  } else if (name == "location" && !locationSeen_) {
    head_.Location = value;
    locationSeen_ = true;
  }
  return false;
}

bool HeadReader::isFinal() const {
  if (head_.Status < 200) return false;
  bool redirect = head_.Status >= 300 && head_.Status < 400 && !head_.Location.empty();
  return !(followingRedirects_ && redirect);
}

}  // namespace qm::http
