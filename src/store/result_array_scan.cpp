#include "store/result_array_scan.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

#include "model/json.h"

namespace qm::store {
namespace {

enum class FieldType { Unknown, Text, Integer, Flag };

struct KnownField {
  std::string_view key;
  FieldType type;
  std::string CheckResult::* text = nullptr;
  int64_t CheckResult::* integer = nullptr;
  bool CheckResult::* flag = nullptr;
};

constexpr std::array<KnownField, 10> kResultFields{{
    {"source_url", FieldType::Text, &CheckResult::SourceURL},
    {"target_url", FieldType::Text, &CheckResult::TargetURL},
    {"final_url", FieldType::Text, &CheckResult::FinalURL},
    {"url_type", FieldType::Text, &CheckResult::URLType},
    {"status_code", FieldType::Integer, nullptr, &CheckResult::StatusCode},
    {"result", FieldType::Text, &CheckResult::Result},
    {"result_detail", FieldType::Text, &CheckResult::ResultDetail},
    {"depth", FieldType::Integer, nullptr, &CheckResult::Depth},
    {"is_crawl_target", FieldType::Flag, nullptr, nullptr, &CheckResult::IsCrawlTarget},
    {"anchor_text", FieldType::Text, &CheckResult::AnchorText},
}};

constexpr int kUnknownField = -1;

// Keys match without regard to ASCII letter case, as the record decoder does.
int fieldIndex(std::string_view key) {
  for (size_t index = 0; index < kResultFields.size(); ++index) {
    std::string_view name = kResultFields[index].key;
    if (name.size() != key.size()) continue;
    bool same = true;
    for (size_t i = 0; i < key.size() && same; ++i) {
      char c = key[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      same = c == name[i];
    }
    if (same) return static_cast<int>(index);
  }
  return kUnknownField;
}

// Bytes that end the plain run of a string: the quote, the backslash, control
// characters and every non-ASCII byte (checked as UTF-8 one by one).
constexpr std::array<bool, 256> kStringStop = [] {
  std::array<bool, 256> stop{};
  for (int c = 0; c < 256; ++c) stop[c] = c < 0x20 || c >= 0x80 || c == '"' || c == '\\';
  return stop;
}();

// A validating cursor over JSON text. Every method returns false on anything
// the JSON library would refuse (or that this scanner leaves to it). Methods
// that take an output pointer decode into it when it is not null.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  [[nodiscard]] bool atEnd() const { return p_ == end_; }

  void skipSpace() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }

  bool take(char c) {
    if (p_ == end_ || *p_ != c) return false;
    ++p_;
    return true;
  }

  [[nodiscard]] bool peek(char c) const { return p_ != end_ && *p_ == c; }

  bool literal(std::string_view word) {
    if (static_cast<size_t>(end_ - p_) < word.size() || std::memcmp(p_, word.data(), word.size()) != 0) return false;
    p_ += word.size();
    return true;
  }

  // A string from its opening quote; `escaped` tells whether it held any escape.
  bool string(bool& escaped, std::string* out) {
    escaped = false;
    const char* open = p_;
    if (!take('"')) return false;
    for (;;) {
      skipPlainText();
      if (p_ == end_) return false;
      auto c = static_cast<unsigned char>(*p_);
      if (c == '"') break;
      if (c == '\\') {
        escaped = true;
        if (!escape()) return false;
      } else if (c < 0x20 || !utf8Sequence()) {
        return false;
      }
    }
    ++p_;
    if (out == nullptr) return true;
    if (!escaped) {
      out->assign(open + 1, p_ - 1);
      return true;
    }
    // Escapes are left to the JSON library, so they decode exactly as in the full decode.
    auto decoded = parseJson(std::string_view(open, static_cast<size_t>(p_ - open)));
    if (!decoded || !decoded->is_string()) return false;
    *out = std::move(decoded->get_ref<std::string&>());
    return true;
  }

  // A number in JSON's grammar. `isInt64` tells whether it is an integer
  // literal within 64 bits (then in `value`); any other number must still be
  // a finite double.
  bool number(bool& isInt64, int64_t& value) {
    const char* start = p_;
    take('-');
    if (!take('0')) {
      if (p_ == end_ || *p_ < '1' || *p_ > '9') return false;  // no leading zeros
      skipDigits();
    }
    bool integer = true;
    if (take('.')) {
      integer = false;
      if (!skipDigits()) return false;
    }
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
      ++p_;
      integer = false;
      if (!take('+')) take('-');
      if (!skipDigits()) return false;
    }
    isInt64 = integer && std::from_chars(start, p_, value).ec == std::errc();
    if (isInt64) return true;
    double real = 0;
    auto parsed = std::from_chars(start, p_, real);
    return parsed.ec == std::errc() && parsed.ptr == p_ && std::isfinite(real);
  }

  // Any JSON value, nested to any depth without recursion.
  bool value() {
    nesting_.clear();
    bool wantKey = false;
    for (;;) {
      skipSpace();
      if (wantKey) {
        bool escaped = false;
        if (!string(escaped, nullptr)) return false;
        skipSpace();
        if (!take(':')) return false;
        skipSpace();
      }
      wantKey = false;
      if (p_ == end_) return false;
      char c = *p_;
      if (c == '{' || c == '[') {
        ++p_;
        skipSpace();
        if (!take(c == '{' ? '}' : ']')) {
          nesting_.push_back(c);
          wantKey = c == '{';
          continue;
        }
      } else if (!scalar()) {
        return false;
      }
      // After a value: close what is complete, or go on with the next member.
      for (;;) {
        if (nesting_.empty()) return true;
        skipSpace();
        char open = nesting_.back();
        if (take(',')) {
          wantKey = open == '{';
          break;
        }
        if (!take(open == '{' ? '}' : ']')) return false;
        nesting_.pop_back();
      }
    }
  }

  // One value of a result field: null (which leaves the field as it is) or
  // the field's own type.
  bool fieldValue(const KnownField& field, CheckResult* out) {
    if (literal("null")) return true;
    switch (field.type) {
      case FieldType::Text: {
        bool escaped = false;
        return string(escaped, out != nullptr ? &(out->*field.text) : nullptr);
      }
      case FieldType::Integer: {
        bool isInt64 = false;
        int64_t number = 0;
        if (!this->number(isInt64, number) || !isInt64) return false;
        if (out != nullptr) out->*field.integer = number;
        return true;
      }
      case FieldType::Flag: {
        bool flag = literal("true");
        if (!flag && !literal("false")) return false;
        if (out != nullptr) out->*field.flag = flag;
        return true;
      }
      case FieldType::Unknown: break;
    }
    return false;
  }

  // An object of result fields, from its opening brace.
  bool resultObject(CheckResult* out) {
    if (!take('{')) return false;
    skipSpace();
    if (take('}')) return true;
    unsigned seen = 0;  // fields already named in this object
    for (;;) {
      skipSpace();
      const char* keyStart = p_ + 1;
      bool escaped = false;
      if (!string(escaped, nullptr) || escaped) return false;
      int index = fieldIndex(std::string_view(keyStart, static_cast<size_t>(p_ - 1 - keyStart)));
      skipSpace();
      if (!take(':')) return false;
      skipSpace();
      if (index == kUnknownField) {
        if (!value()) return false;
      } else {
        // Which of two keys for one field wins depends on the JSON library's
        // key order; the full decode settles that.
        unsigned bit = 1u << index;
        if ((seen & bit) != 0) return false;
        seen |= bit;
        if (!fieldValue(kResultFields[static_cast<size_t>(index)], out)) return false;
      }
      skipSpace();
      if (take('}')) return true;
      if (!take(',')) return false;
    }
  }

 private:
  // Moves past bytes that need no check, eight at a time while it can.
  void skipPlainText() {
    constexpr uint64_t kOnes = 0x0101010101010101ULL;
    constexpr uint64_t kHighBits = 0x8080808080808080ULL;
    auto hasZeroByte = [](uint64_t v) { return (v - kOnes) & ~v & kHighBits; };
    while (end_ - p_ >= 8) {
      uint64_t chunk;
      std::memcpy(&chunk, p_, 8);
      uint64_t stop = hasZeroByte(chunk ^ (kOnes * '"')) | hasZeroByte(chunk ^ (kOnes * '\\')) |
                      ((chunk - kOnes * 0x20) & ~chunk & kHighBits) | (chunk & kHighBits);
      if (stop != 0) break;
      p_ += 8;
    }
    while (p_ != end_ && !kStringStop[static_cast<unsigned char>(*p_)]) ++p_;
  }

  bool skipDigits() {
    const char* start = p_;
    while (p_ != end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    return p_ != start;
  }

  bool scalar() {
    switch (*p_) {
      case '"': {
        bool escaped = false;
        return string(escaped, nullptr);
      }
      case 't': return literal("true");
      case 'f': return literal("false");
      case 'n': return literal("null");
      default: {
        bool isInt64 = false;
        int64_t ignored = 0;
        return number(isInt64, ignored);
      }
    }
  }

  bool hex4(uint32_t& code) {
    if (end_ - p_ < 4) return false;
    code = 0;
    for (int i = 0; i < 4; ++i) {
      char c = *p_++;
      uint32_t digit;
      if (c >= '0' && c <= '9') {
        digit = static_cast<uint32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        digit = static_cast<uint32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        digit = static_cast<uint32_t>(c - 'A' + 10);
      } else {
        return false;
      }
      code = code * 16 + digit;
    }
    return true;
  }

  // From the backslash; a surrogate escape must come as a whole pair.
  bool escape() {
    ++p_;
    if (p_ == end_) return false;
    char c = *p_++;
    if (c != 'u') return std::string_view("\"\\/bfnrt").find(c) != std::string_view::npos;
    uint32_t code = 0;
    if (!hex4(code) || (code >= 0xDC00 && code <= 0xDFFF)) return false;
    if (code < 0xD800 || code > 0xDBFF) return true;
    uint32_t low = 0;
    return literal("\\u") && hex4(low) && low >= 0xDC00 && low <= 0xDFFF;
  }

  // One well-formed UTF-8 sequence of two to four bytes.
  bool utf8Sequence() {
    auto byte = [&](ptrdiff_t i) { return static_cast<unsigned char>(p_[i]); };
    unsigned char lead = byte(0);
    int length;
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (end_ - p_ < length) return false;
    if (byte(1) < low || byte(1) > high) return false;
    for (int i = 2; i < length; ++i) {
      if (byte(i) < 0x80 || byte(i) > 0xBF) return false;
    }
    p_ += length;
    return true;
  }

  const char* p_;
  const char* end_;
  std::vector<char> nesting_;
};

}  // namespace

std::optional<ResultArrayPage> scanResultArray(std::string_view text, uint64_t offset, uint64_t limit) {
  Scanner scan(text);
  ResultArrayPage page;
  scan.skipSpace();
  if (!scan.take('[')) return std::nullopt;
  scan.skipSpace();
  if (!scan.take(']')) {
    uint64_t index = 0;
    for (;; ++index) {
      scan.skipSpace();
      CheckResult* out = nullptr;
      if (index >= offset && index - offset < limit) out = &page.results.emplace_back();
      if (!(scan.peek('{') ? scan.resultObject(out) : scan.literal("null"))) return std::nullopt;
      scan.skipSpace();
      if (scan.take(']')) break;
      if (!scan.take(',')) return std::nullopt;
    }
    page.total = static_cast<int64_t>(index + 1);
  }
  scan.skipSpace();
  if (!scan.atEnd()) return std::nullopt;
  return page;
}

}  // namespace qm::store
