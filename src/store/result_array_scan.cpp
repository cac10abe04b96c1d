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
  std::string_view Key;
  FieldType Type;
  std::string CheckResult::* Text = nullptr;
  int64_t CheckResult::* Integer = nullptr;
  bool CheckResult::* Flag = nullptr;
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
    std::string_view name = kResultFields[index].Key;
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

  [[nodiscard]] bool AtEnd() const { return p_ == end_; }

  void SkipSpace() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }

  bool Take(char c) {
    if (p_ == end_ || *p_ != c) return false;
    ++p_;
    return true;
  }

  [[nodiscard]] bool Peek(char c) const { return p_ != end_ && *p_ == c; }

  bool Literal(std::string_view word) {
    if (static_cast<size_t>(end_ - p_) < word.size() || std::memcmp(p_, word.data(), word.size()) != 0) return false;
    p_ += word.size();
    return true;
  }

  // A string from its opening quote; `escaped` tells whether it held any escape.
  bool String(bool& escaped, std::string* out) {
    escaped = false;
    const char* open = p_;
    if (!Take('"')) return false;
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
  bool Number(bool& isInt64, int64_t& value) {
    const char* start = p_;
    Take('-');
    if (!Take('0')) {
      if (p_ == end_ || *p_ < '1' || *p_ > '9') return false;  // no leading zeros
      skipDigits();
    }
    bool integer = true;
    if (Take('.')) {
      integer = false;
      if (!skipDigits()) return false;
    }
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
      ++p_;
      integer = false;
      if (!Take('+')) Take('-');
      if (!skipDigits()) return false;
    }
    isInt64 = integer && std::from_chars(start, p_, value).ec == std::errc();
    if (isInt64) return true;
    double real = 0;
    auto parsed = std::from_chars(start, p_, real);
    return parsed.ec == std::errc() && parsed.ptr == p_ && std::isfinite(real);
  }

  // Any JSON value, nested to any depth without recursion.
  bool Value() {
    nesting_.clear();
    bool wantKey = false;
    for (;;) {
      SkipSpace();
      if (wantKey) {
        bool escaped = false;
        if (!String(escaped, nullptr)) return false;
        SkipSpace();
        if (!Take(':')) return false;
        SkipSpace();
      }
      wantKey = false;
      if (p_ == end_) return false;
      char c = *p_;
      if (c == '{' || c == '[') {
        ++p_;
        SkipSpace();
        if (!Take(c == '{' ? '}' : ']')) {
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
        SkipSpace();
        char open = nesting_.back();
        if (Take(',')) {
          wantKey = open == '{';
          break;
        }
        if (!Take(open == '{' ? '}' : ']')) return false;
        nesting_.pop_back();
      }
    }
  }

  // One value of a result field: null (which leaves the field as it is) or
  // the field's own type.
  bool FieldValue(const KnownField& field, CheckResult* out) {
    if (Literal("null")) return true;
    switch (field.Type) {
      case FieldType::Text: {
        bool escaped = false;
        return String(escaped, out != nullptr ? &(out->*field.Text) : nullptr);
      }
      case FieldType::Integer: {
        bool isInt64 = false;
        int64_t number = 0;
        if (!this->Number(isInt64, number) || !isInt64) return false;
        if (out != nullptr) out->*field.Integer = number;
        return true;
      }
      case FieldType::Flag: {
        bool flag = Literal("true");
        if (!flag && !Literal("false")) return false;
        if (out != nullptr) out->*field.Flag = flag;
        return true;
      }
      case FieldType::Unknown: break;
    }
    return false;
  }

  // An object of result fields, from its opening brace.
  bool ResultObject(CheckResult* out) {
    if (!Take('{')) return false;
    SkipSpace();
    if (Take('}')) return true;
    unsigned seen = 0;  // fields already named in this object
    for (;;) {
      SkipSpace();
      const char* keyStart = p_ + 1;
      bool escaped = false;
      if (!String(escaped, nullptr) || escaped) return false;
      int index = fieldIndex(std::string_view(keyStart, static_cast<size_t>(p_ - 1 - keyStart)));
      SkipSpace();
      if (!Take(':')) return false;
      SkipSpace();
      if (index == kUnknownField) {
        if (!Value()) return false;
      } else {
        // Which of two keys for one field wins depends on the JSON library's
        // key order; the full decode settles that.
        unsigned bit = 1u << index;
        if ((seen & bit) != 0) return false;
        seen |= bit;
        if (!FieldValue(kResultFields[static_cast<size_t>(index)], out)) return false;
      }
      SkipSpace();
      if (Take('}')) return true;
      if (!Take(',')) return false;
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
        return String(escaped, nullptr);
      }
      case 't': return Literal("true");
      case 'f': return Literal("false");
      case 'n': return Literal("null");
      default: {
        bool isInt64 = false;
        int64_t ignored = 0;
        return Number(isInt64, ignored);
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
    return Literal("\\u") && hex4(low) && low >= 0xDC00 && low <= 0xDFFF;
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
  scan.SkipSpace();
  if (!scan.Take('[')) return std::nullopt;
  scan.SkipSpace();
  if (!scan.Take(']')) {
    uint64_t index = 0;
    for (;; ++index) {
      scan.SkipSpace();
      CheckResult* out = nullptr;
      if (index >= offset && index - offset < limit) out = &page.Results.emplace_back();
      if (!(scan.Peek('{') ? scan.ResultObject(out) : scan.Literal("null"))) return std::nullopt;
      scan.SkipSpace();
      if (scan.Take(']')) break;
      if (!scan.Take(',')) return std::nullopt;
    }
    page.Total = static_cast<int64_t>(index + 1);
  }
  scan.SkipSpace();
  if (!scan.AtEnd()) return std::nullopt;
  return page;
}

}  // namespace qm::store
