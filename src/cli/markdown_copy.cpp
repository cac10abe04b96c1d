#include "cli/markdown_copy.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <map>

#include "base/text.h"
#include "base/utf8.h"

namespace qm::cli {
namespace {

// The characters that a value never keeps, even inside a code span.
bool isUnsafe(char32_t c) {
  return u_charType(static_cast<UChar32>(c)) == U_CONTROL_CHAR || c == 0x2028 || c == 0x2029 ||
         (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

bool isLetterOrNumber(char32_t c) {
  return (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
}

// White space as the page's regular expressions (\s) know it.
bool isBlank(char32_t c) {
  switch (c) {
    case ' ':
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
    case 0xa0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202f:
    case 0x205f:
    case 0x3000:
    case 0xfeff: return true;
    default: return c >= 0x2000 && c <= 0x200a;
  }
}

bool isAsciiDigit(char32_t c) { return c >= '0' && c <= '9'; }
bool isAsciiAlpha(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isHexDigit(char32_t c) { return isAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The text as code points; a byte that is no UTF-8 stands for itself (stored text is UTF-8 already).
std::u32string codePoints(std::string_view text) {
  std::u32string out;
  for (size_t i = 0; i < text.size();) {
    auto decoded = decodeUtf8At(text, i);
    out.push_back(decoded ? decoded->CodePoint : static_cast<unsigned char>(text[i]));
    i += decoded ? decoded->Length : 1;
  }
  return out;
}

// "&name;", "&#10;" or "&#x0a;" starting at `i`.
bool characterReferenceAt(const std::u32string& s, size_t i) {
  if (s[i] != '&') return false;
  size_t j = i + 1;
  auto run = [&](auto accepts) {
    size_t begin = j;
    while (j < s.size() && accepts(s[j])) ++j;
    return j > begin;
  };
  bool body = false;
  if (j < s.size() && s[j] == '#') {
    ++j;
    if (j < s.size() && (s[j] == 'x' || s[j] == 'X')) {
      ++j;
      body = run(isHexDigit);
    }
    if (!body) {
      j = i + 2;
      body = run(isAsciiDigit);
    }
  } else if (j < s.size() && isAsciiAlpha(s[j])) {
    ++j;
    run([](char32_t c) { return isAsciiAlpha(c) || isAsciiDigit(c); });
    body = true;
  }
  return body && j < s.size() && s[j] == ';';
}

bool needsCodeSpan(const std::u32string& s) {
  static constexpr std::u32string_view kActive = U"\\`*~[]<>|$";
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    if (kActive.find(c) != std::u32string_view::npos || characterReferenceAt(s, i)) return true;
    // An underscore can open or close emphasis unless it stands between two letters or digits.
    if (c == '_' && (i == 0 || !isLetterOrNumber(s[i - 1]) || i + 1 == s.size() || !isLetterOrNumber(s[i + 1]))) {
      return true;
    }
    if (isBlank(c) && i + 1 < s.size() && s[i + 1] == '#') return true;
  }
  // At the start: anything that could open a block (heading, quote, list, fence, indent).
  if (!isLetterOrNumber(s.front())) return true;
  size_t digits = 0;
  while (digits < s.size() && isAsciiDigit(s[digits])) ++digits;
  if (digits > 0 && digits < s.size() && (s[digits] == '.' || s[digits] == ')')) return true;
  return isBlank(s.back());
}

// A code span whose fence is longer than any run of backticks inside the text.
std::string codeSpan(const std::string& text) {
  size_t longest = 0;
  size_t current = 0;
  for (char c : text) {
    current = c == '`' ? current + 1 : 0;
    longest = std::max(longest, current);
  }
  std::string fence(longest + 1, '`');
  // A reader strips one blank from each end when both are there: one more keeps the text's
  // own, and a blank beside a backtick keeps it apart from the fence.
  bool allSpaces = text.find_first_not_of(' ') == std::string::npos;
  bool spaceBothEnds = text.size() >= 2 && text.front() == ' ' && text.back() == ' ' && !allSpaces;
  bool padded = text.front() == '`' || text.back() == '`' || spaceBothEnds;
  return fence + (padded ? " " + text + " " : text) + fence;
}

// Readers that link bare addresses leave a last ".", ",", ";", "!", "?" or unmatched ")" out
// of the link; between "<" and ">" every reader links the whole address, if it has no blank.
bool losesLastCharacterAsBareLink(std::string_view text) {
  bool http = startsWithIgnoringAsciiCase(text, "http://") || startsWithIgnoringAsciiCase(text, "https://");
  if (!http || text.find(' ') != std::string_view::npos) return false;
  if (std::string_view(".,;!?").find(text.back()) != std::string_view::npos) return true;
  return text.back() == ')' && std::ranges::count(text, ')') > std::ranges::count(text, '(');
}

}  // namespace

std::string percentEncodeUnsafe(std::string_view data) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(data.size());
  for (size_t i = 0; i < data.size();) {
    auto decoded = decodeUtf8At(data, i);
    size_t length = decoded ? decoded->Length : 1;
    if (decoded && isUnsafe(decoded->CodePoint)) {
      for (size_t k = i; k < i + length; ++k) {
        auto byte = static_cast<unsigned char>(data[k]);
        out += '%';
        out += kHex[byte >> 4];
        out += kHex[byte & 0xf];
      }
    } else {
      out.append(data.substr(i, length));
    }
    i += length;
  }
  return out;
}

std::string markdownText(std::string_view data) {
  std::string oneLine = percentEncodeUnsafe(data);
  if (oneLine.empty()) return oneLine;
  if (needsCodeSpan(codePoints(oneLine))) return codeSpan(oneLine);
  return losesLastCharacterAsBareLink(oneLine) ? "<" + oneLine + ">" : oneLine;
}

namespace {

std::string outcomeText(const CheckResult& result) {
  return markdownText(result.ResultDetail.empty() ? result.Result : result.ResultDetail);
}

// The text of the first link to the URL, where the run recorded one, so the reader can find the link on the page.
std::string anchorNote(const CheckResult& result) {
  return result.AnchorText.empty() ? "" : "（アンカー: " + markdownText(result.AnchorText) + "）";
}

}  // namespace

std::string problemsCopyText(const std::vector<CheckResult>& problems, bool onlyNew) {
  std::string text = onlyNew ? "## リンクチェック結果（新規エラーURL）\n\n" : "## リンクチェック結果（エラーURL）\n\n";
  if (problems.empty()) return text + (onlyNew ? "新規の問題URLはありません。\n" : "問題URLは検出されませんでした。\n");
  std::vector<std::string> sources;  // in order of first occurrence
  std::map<std::string, std::vector<const CheckResult*>> bySource;
  for (const auto& problem : problems) {
    auto& group = bySource[problem.SourceURL];
    if (group.empty()) sources.push_back(problem.SourceURL);
    group.push_back(&problem);
  }
  for (size_t i = 0; i < sources.size(); ++i) {
    if (i > 0) text += "\n";
    text += "### 対象URL: " + markdownText(sources[i]) + "\n";
    for (const CheckResult* problem : bySource[sources[i]]) {
      text += "- " + markdownText(problem->TargetURL) + " → " + outcomeText(*problem) + anchorNote(*problem) + "\n";
    }
  }
  return text;
}

}  // namespace qm::cli
