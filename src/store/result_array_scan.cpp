#include "store/result_array_scan.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

namespace qm::store {
namespace {

enum class FieldType { Unknown, Text, Integer, Flag };

struct KnownField {
  std::string_view key;
  FieldType type;
};

constexpr std::array<KnownField, 10> kResultFields{{
    {"source_url", FieldType::Text},
    {"target_url", FieldType::Text},
    {"final_url", FieldType::Text},
    {"url_type", FieldType::Text},
    {"status_code", FieldType::Integer},
    {"result", FieldType::Text},
    {"result_detail", FieldType::Text},
    {"depth", FieldType::Integer},
    {"is_crawl_target", FieldType::Flag},
    {"anchor_text", FieldType::Text},
}};

// Keys match without regard to ASCII letter case, as the record decoder does.
FieldType fieldType(std::string_view key) {
  for (const auto& field : kResultFields) {
    if (field.key.size() != key.size()) continue;
    bool same = true;
    for (size_t i = 0; i < key.size() && same; ++i) {
      char c = key[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      same = c == field.key[i];
    }
    if (same) return field.type;
  }
  return FieldType::Unknown;
}

// Bytes that end the plain run of a string: the quote, the backslash, control
// characters and every non-ASCII byte (checked as UTF-8 one by one).
constexpr std::array<bool, 256> kStringStop = [] {
  std::array<bool, 256> stop{};
  for (int c = 0; c < 256; ++c) stop[c] = c < 0x20 || c >= 0x80 || c == '"' || c == '\\';
  return stop;
}();

// A validating cursor over JSON text. Every method returns false on anything
// the JSON library would refuse (or that this scanner leaves to it).
class Scanner {
 public:
  explicit Scanner(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  [[nodiscard]] const char* position() const { return p_; }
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
  bool string(bool& escaped) {
    escaped = false;
    if (!take('"')) return false;
    for (;;) {
      while (p_ != end_ && !kStringStop[static_cast<unsigned char>(*p_)]) ++p_;
      if (p_ == end_) return false;
      auto c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        ++p_;
        return true;
      }
      if (c == '\\') {
        escaped = true;
        if (!escape()) return false;
      } else if (c < 0x20 || !utf8Sequence()) {
        return false;
      }
    }
  }

  // A number in JSON's grammar. `isInt64` tells whether it is an integer
  // literal within 64 bits; any other number must still be a finite double.
  bool number(bool& isInt64) {
    const char* start = p_;
    take('-');
    if (take('0')) {
    } else if (p_ != end_ && *p_ >= '1' && *p_ <= '9') {
      skipDigits();
    } else {
      return false;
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
    if (integer) {
      int64_t value = 0;
      isInt64 = std::from_chars(start, p_, value).ec == std::errc();
      if (isInt64) return true;
    }
    isInt64 = false;
    double value = 0;
    auto parsed = std::from_chars(start, p_, value);
    return parsed.ec == std::errc() && parsed.ptr == p_ && std::isfinite(value);
  }

  // Any JSON value, nested to any depth without recursion.
  bool value() {
    nesting_.clear();
    bool wantKey = false;
    for (;;) {
      skipSpace();
      if (wantKey) {
        bool escaped = false;
        if (!string(escaped)) return false;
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

  // One value of a known field: null or the field's own type.
  bool typedValue(FieldType type) {
    if (literal("null")) return true;
    switch (type) {
      case FieldType::Text: {
        bool escaped = false;
        return string(escaped);
      }
      case FieldType::Integer: {
        bool isInt64 = false;
        return number(isInt64) && isInt64;
      }
      case FieldType::Flag: return literal("true") || literal("false");
      case FieldType::Unknown: return value();
    }
    return false;
  }

  // An object of result fields, from its opening brace.
  bool resultObject() {
    if (!take('{')) return false;
    skipSpace();
    if (take('}')) return true;
    for (;;) {
      skipSpace();
      const char* keyStart = p_ + 1;
      bool escaped = false;
      if (!string(escaped) || escaped) return false;
      FieldType type = fieldType(std::string_view(keyStart, static_cast<size_t>(p_ - 1 - keyStart)));
      skipSpace();
      if (!take(':')) return false;
      skipSpace();
      if (!typedValue(type)) return false;
      skipSpace();
      if (take('}')) return true;
      if (!take(',')) return false;
    }
  }

 private:
  bool skipDigits() {
    const char* start = p_;
    while (p_ != end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    return p_ != start;
  }

  bool scalar() {
    switch (*p_) {
      case '"': {
        bool escaped = false;
        return string(escaped);
      }
      case 't': return literal("true");
      case 'f': return literal("false");
      case 'n': return literal("null");
      default: {
        bool isInt64 = false;
        return number(isInt64);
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
    if (std::strchr("\"\\/bfnrt", c) != nullptr && c != '\0') return true;
    if (c != 'u') return false;
    uint32_t code = 0;
    if (!hex4(code)) return false;
    if (code >= 0xDC00 && code <= 0xDFFF) return false;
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
      const char* start = scan.position();
      if (!(scan.peek('{') ? scan.resultObject() : scan.literal("null"))) return std::nullopt;
      if (index >= offset && index - offset < limit) {
        page.elements.emplace_back(start, static_cast<size_t>(scan.position() - start));
      }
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
