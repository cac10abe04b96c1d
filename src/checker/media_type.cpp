/*
 * Parses a Content-Type value with a Cursor that consumes a string_view from the front: type, '/',
 * subtype, then ';'-separated parameters whose value is a token or a quoted string. Any unexpected
 * byte fails the whole value, so callers get a full MediaType or nothing.
 */
#include "checker/media_type.h"

#include <cctype>

#include "base/text.h"

namespace qm {
namespace {

bool isTokenChar(char c) {
  if (std::isalnum(static_cast<unsigned char>(c))) return true;
  // Only these marks join letters and digits, so '/', ';', '=', quotes, blanks and commas all end
  // a token.
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool isSpace(char c) { return c == ' ' || c == '\t'; }

// Reads from a view, consuming what it recognises.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : rest_(text) {}

  [[nodiscard]] bool AtEnd() const { return rest_.empty(); }

  void SkipSpace() {
    while (!rest_.empty() && isSpace(rest_.front())) rest_.remove_prefix(1);
  }

  [[nodiscard]] bool StartsWith(char c) const { return !rest_.empty() && rest_.front() == c; }

  bool Take(char c) {
    if (rest_.empty() || rest_.front() != c) return false;
    rest_.remove_prefix(1);
    return true;
  }

  // A run of token characters; empty when there is none.
  std::string_view Token() {
    size_t n = 0;
    while (n < rest_.size() && isTokenChar(rest_[n])) ++n;
    std::string_view out = rest_.substr(0, n);
    rest_.remove_prefix(n);
    return out;
  }

  // The unescaped content of a quoted string (the opening quote already taken),
  // or nothing when the closing quote is missing or a control character occurs.
  std::optional<std::string> QuotedRest() {
    std::string out;
    while (!rest_.empty()) {
      char c = rest_.front();
      rest_.remove_prefix(1);
      if (c == '"') return out;
      // A backslash takes the next byte literally; a backslash as the last byte fails.
      if (c == '\\') {
        if (rest_.empty()) return std::nullopt;
        c = rest_.front();
        rest_.remove_prefix(1);
      }
      // Checked after unescaping, so an escaped control byte is still refused; a tab passes.
      if (isControl(c)) return std::nullopt;
      out.push_back(c);
    }
    return std::nullopt;
  }

 private:
  static bool isControl(char c) {
    auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && c != '\t') || byte == 0x7f;
  }

  std::string_view rest_;
};

}  // namespace

std::optional<MediaType> parseMediaType(std::string_view value) {
  Cursor in(value);
  in.SkipSpace();
  MediaType media;
  std::string_view type = in.Token();
  if (type.empty() || !in.Take('/')) return std::nullopt;
  std::string_view subtype = in.Token();
  if (subtype.empty()) return std::nullopt;
  media.Type = toLowerAscii(type);
  media.Subtype = toLowerAscii(subtype);

  in.SkipSpace();
  while (!in.AtEnd()) {
    if (!in.Take(';')) return std::nullopt;
    in.SkipSpace();
    // Nothing is consumed here: in "text/html;;x=1" the next pass takes the second ';', and a
    // trailing ";" just ends the loop.
    if (in.AtEnd() || in.StartsWith(';')) continue;  // an empty parameter, as in "text/html;"
    std::string_view name = in.Token();
    // No blanks may stand around '=' or '/', so "charset = utf-8" fails.
    if (name.empty() || !in.Take('=')) return std::nullopt;
    std::string parameterValue;
    if (in.Take('"')) {
      auto quoted = in.QuotedRest();
      if (!quoted) return std::nullopt;
      parameterValue = std::move(*quoted);
    } else {
      std::string_view token = in.Token();
      if (token.empty()) return std::nullopt;
      parameterValue = token;
    }
    // Values keep their case; parameters stay in order, duplicates included.
    media.Parameters.emplace_back(toLowerAscii(name), std::move(parameterValue));
    in.SkipSpace();
  }
  return media;
}

}  // namespace qm
