#include "html/html_tokenizer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "base/text.h"
#include "base/utf8.h"
#include "html/byte_scan.h"
#include "html/html_entities.h"

// The states below follow section 13.2.5 "Tokenization" of the WHATWG HTML
// standard: one case per state, in the standard's order, under its name.
// Parse errors are not reported; only the tokens matter here.

namespace qm {

enum class HtmlTokenizer::State : std::uint8_t {
  Data,
  RCDATA,
  RAWTEXT,
  ScriptData,
  PLAINTEXT,
  TagOpen,
  EndTagOpen,
  TagName,
  RCDATALessThanSign,
  RCDATAEndTagOpen,
  RCDATAEndTagName,
  RAWTEXTLessThanSign,
  RAWTEXTEndTagOpen,
  RAWTEXTEndTagName,
  ScriptDataLessThanSign,
  ScriptDataEndTagOpen,
  ScriptDataEndTagName,
  ScriptDataEscapeStart,
  ScriptDataEscapeStartDash,
  ScriptDataEscaped,
  ScriptDataEscapedDash,
  ScriptDataEscapedDashDash,
  ScriptDataEscapedLessThanSign,
  ScriptDataEscapedEndTagOpen,
  ScriptDataEscapedEndTagName,
  ScriptDataDoubleEscapeStart,
  ScriptDataDoubleEscaped,
  ScriptDataDoubleEscapedDash,
  ScriptDataDoubleEscapedDashDash,
  ScriptDataDoubleEscapedLessThanSign,
  ScriptDataDoubleEscapeEnd,
  BeforeAttributeName,
  AttributeName,
  AfterAttributeName,
  BeforeAttributeValue,
  AttributeValueDoubleQuoted,
  AttributeValueSingleQuoted,
  AttributeValueUnquoted,
  AfterAttributeValueQuoted,
  SelfClosingStartTag,
  BogusComment,
  MarkupDeclarationOpen,
  CommentStart,
  CommentStartDash,
  Comment,
  CommentLessThanSign,
  CommentLessThanSignBang,
  CommentLessThanSignBangDash,
  CommentLessThanSignBangDashDash,
  CommentEndDash,
  CommentEnd,
  CommentEndBang,
  DOCTYPE,
  BeforeDOCTYPEName,
  DOCTYPEName,
  AfterDOCTYPEName,
  AfterDOCTYPEPublicKeyword,
  BeforeDOCTYPEPublicIdentifier,
  DOCTYPEPublicIdentifierDoubleQuoted,
  DOCTYPEPublicIdentifierSingleQuoted,
  AfterDOCTYPEPublicIdentifier,
  BetweenDOCTYPEPublicAndSystemIdentifiers,
  AfterDOCTYPESystemKeyword,
  BeforeDOCTYPESystemIdentifier,
  DOCTYPESystemIdentifierDoubleQuoted,
  DOCTYPESystemIdentifierSingleQuoted,
  AfterDOCTYPESystemIdentifier,
  BogusDOCTYPE,
  CDATASection,
  CDATASectionBracket,
  CDATASectionEnd,
  CharacterReference,
  NamedCharacterReference,
  AmbiguousAmpersand,
  NumericCharacterReference,
  HexadecimalCharacterReferenceStart,
  DecimalCharacterReferenceStart,
  HexadecimalCharacterReference,
  DecimalCharacterReference,
  NumericCharacterReferenceEnd,
  // Not a state of the standard: the end-of-file token has been emitted.
  Finished,
};

namespace {

constexpr int kEof = -1;
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

bool isAsciiUpper(int c) { return c >= 'A' && c <= 'Z'; }
bool isAsciiLower(int c) { return c >= 'a' && c <= 'z'; }
bool isAsciiAlpha(int c) { return isAsciiUpper(c) || isAsciiLower(c); }
bool isAsciiDigit(int c) { return c >= '0' && c <= '9'; }
bool isAsciiAlphanumeric(int c) { return isAsciiAlpha(c) || isAsciiDigit(c); }
bool isAsciiHexDigit(int c) { return isAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Tokenizer white space: CR never reaches the states (the input is normalised first).
bool isWhitespace(int c) { return html_scan::isTagSpace(static_cast<unsigned char>(c)); }
char toAsciiLower(int c) { return html_scan::toAsciiLower(static_cast<unsigned char>(c)); }

using html_scan::ByteSet;

constexpr ByteSet<'<', '&'> kDataStops;  // NUL stays NUL in data
constexpr ByteSet<'<', '&', '\0'> kRCDATAStops;
constexpr ByteSet<'<', '\0'> kRawTextStops;
constexpr ByteSet<'<'> kTagStarts;
constexpr ByteSet<'\0'> kPlainTextStops;
constexpr ByteSet<'-', '<', '\0'> kScriptEscapedStops;
constexpr ByteSet<'\t', '\n', '\f', ' ', '/', '>', '\0'> kTagNameStops;
constexpr ByteSet<'\t', '\n', '\f', ' ', '/', '>', '=', '\0'> kAttributeNameStops;
constexpr ByteSet<'"', '&', '\0'> kDoubleQuotedStops;
constexpr ByteSet<'\'', '&', '\0'> kSingleQuotedStops;
constexpr ByteSet<'"'> kDoubleQuote;
constexpr ByteSet<'\''> kSingleQuote;
constexpr ByteSet<'\t', '\n', '\f', ' ', '&', '>', '\0'> kUnquotedStops;
constexpr ByteSet<'\t', '\n', '\f', ' ', '>'> kUnquotedEnds;
constexpr ByteSet<'<', '-', '\0'> kCommentStops;
constexpr ByteSet<'>', '\0'> kBogusCommentStops;
constexpr ByteSet<']'> kCDATAStops;

using namespace std::string_view_literals;

// Appends to a tag or attribute name, which is cut at kMaxNameOrValueBytes.
void appendCapped(std::string& out, std::string_view s) {
  if (out.size() < kMaxNameOrValueBytes) out.append(s.substr(0, kMaxNameOrValueBytes - out.size()));
}

// Appends [p, stop) to out with ASCII upper case lowered, cut like appendCapped; returns stop.
const char* appendLowered(std::string& out, const char* p, const char* stop) {
  const std::size_t start = out.size();
  appendCapped(out, std::string_view(p, static_cast<std::size_t>(stop - p)));
  for (char& ch : std::span(out).subspan(start)) ch = toAsciiLower(static_cast<unsigned char>(ch));
  return stop;
}

const char* skipWhitespace(const char* p, const char* end) {
  while (p != end && isWhitespace(static_cast<unsigned char>(*p))) ++p;
  return p;
}

// An attribute value that is not kept, from its first byte: returns the byte
// after it (the '>' when there is no value), or null when the chunk ends first.
const char* passValue(const char* p, const char* const end) {
  if (*p == '"' || *p == '\'') {
    const char* const quote = *p == '"' ? kDoubleQuote.Find(p + 1, end) : kSingleQuote.Find(p + 1, end);
    return quote == end ? nullptr : quote + 1;
  }
  if (*p == '>') return p;
  const char* const stop = kUnquotedEnds.Find(p, end);
  return stop == end ? nullptr : stop;
}

// The attributes of a tag that keeps none, from after its name: returns the
// '>' that closes the tag, having set `selfClosing` when "/" comes right
// before it; null when the chunk ends first. A NUL only changes a name, which
// is not kept, so it makes no difference here.
const char* passAttributes(const char* p, const char* const end, bool& selfClosing) {
  for (;;) {
    // Before (or after) an attribute name.
    p = skipWhitespace(p, end);
    if (p == end) return nullptr;
    if (*p == '>') return p;
    if (*p == '/') {
      if (p + 1 == end) return nullptr;
      if (p[1] == '>') {
        selfClosing = true;
        return p + 1;
      }
      ++p;
      continue;
    }
    // The name; a leading '=' belongs to it.
    p = skipWhitespace(kAttributeNameStops.Find(p + 1, end), end);
    if (p == end) return nullptr;
    if (*p != '=') continue;
    p = skipWhitespace(p + 1, end);
    if (p == end) return nullptr;
    p = passValue(p, end);
    if (p == nullptr) return nullptr;
  }
}

// What a numeric character reference stands for: code points that may not
// appear become U+FFFD, and 0x80-0x9F are read as Windows-1252, as pages
// written in that encoding expect.
std::uint32_t numericReferenceCodePoint(std::uint32_t code) {
  static constexpr std::uint16_t kWindows1252[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                                     0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0xFFFD;
  if (code >= 0x80 && code <= 0x9F) return kWindows1252[code - 0x80];
  return code;
}

// Elements whose content is not markup, and the state their start tag leads to.
struct ContentElement {
  std::string_view Name;
  HtmlTokenizer::ContentState Content;
};
constexpr ContentElement kContentElements[] = {
    {"script", HtmlTokenizer::ContentState::ScriptData}, {"style", HtmlTokenizer::ContentState::RAWTEXT},
    {"title", HtmlTokenizer::ContentState::RCDATA},      {"textarea", HtmlTokenizer::ContentState::RCDATA},
    {"xmp", HtmlTokenizer::ContentState::RAWTEXT},       {"iframe", HtmlTokenizer::ContentState::RAWTEXT},
    {"noembed", HtmlTokenizer::ContentState::RAWTEXT},   {"noframes", HtmlTokenizer::ContentState::RAWTEXT},
    {"noscript", HtmlTokenizer::ContentState::RAWTEXT},  {"plaintext", HtmlTokenizer::ContentState::PLAINTEXT},
};

// A bit for the length of a name (31: 31 or more), as kept by first letter in the tables below.
constexpr std::uint32_t lengthBit(std::size_t length) { return 1u << std::min<std::size_t>(length, 31); }

// The roots of foreign content (inline SVG and MathML), where a start tag may close its element.
constexpr std::string_view kForeignRoots[] = {"svg", "math"};

bool isForeignRoot(std::string_view tag) {
  return std::ranges::any_of(kForeignRoots, [&](std::string_view root) { return html_scan::sameName(root, tag); });
}

// By first letter, a bit for each length of a kContentElements name.
constexpr std::array<std::uint32_t, 256> kContentElementLengths = [] {
  std::array<std::uint32_t, 256> lengths{};
  for (const ContentElement& element : kContentElements) {
    lengths[static_cast<unsigned char>(element.Name.front())] |= lengthBit(element.Name.size());
  }
  return lengths;
}();

// The state after a start tag whose content is not markup. Called for every
// start tag, so most names are turned away by their first letter and length.
std::optional<HtmlTokenizer::ContentState> contentStateAfter(std::string_view tag) {
  if ((kContentElementLengths[static_cast<unsigned char>(tag.front())] & lengthBit(tag.size())) == 0) {
    return std::nullopt;
  }
  for (const ContentElement& element : kContentElements) {
    if (html_scan::sameName(element.Name, tag)) return element.Content;
  }
  return std::nullopt;
}

// From this many attributes on, repeated names are found through a set
// instead of a scan, so that a hostile tag with very many attributes cannot
// make the tokenizer quadratic.
constexpr std::size_t kLinearDuplicateScan = 16;

}  // namespace

HtmlTokenizer::HtmlTokenizer(HtmlTokenSink& sink, Options options)
    : sink_(sink),
      wantsText_((sink.Wants() & HtmlTokenSink::WantText) != 0),
      wantsComments_((sink.Wants() & HtmlTokenSink::WantComments) != 0),
      wantsDoctypes_((sink.Wants() & HtmlTokenSink::WantDoctypes) != 0),
      onlyTagsRead_((sink.Wants() & HtmlTokenSink::WantOnlyTagsRead) != 0 && !sink.AttributesRead().empty()),
      followRawTextElements_(options.FollowRawTextElements),
      state_(State::Data),
      returnState_(State::Data) {
  for (const HtmlAttributeRead& read : sink.AttributesRead()) {
    if (read.Tag.empty()) continue;
    attributesRead_.emplace_back(read.Tag, read.Attribute);
    readTagLengths_[static_cast<unsigned char>(read.Tag.front())] |= lengthBit(read.Tag.size());
  }
  for (std::size_t c = 0; c < notedTagLengths_.size(); ++c) {
    notedTagLengths_[c] = readTagLengths_[c] | kContentElementLengths[c];
  }
  for (std::string_view root : kForeignRoots) {
    notedTagLengths_[static_cast<unsigned char>(root.front())] |= lengthBit(root.size());
  }
  // Entries of one tag side by side.
  std::ranges::stable_sort(attributesRead_, {}, &AttributeRead::first);
  for (std::size_t i = 0; i < attributesRead_.size(); ++i) {
    if (readTags_.empty() || readTags_.back().Name != attributesRead_[i].first) {
      readTags_.push_back({.Name = attributesRead_[i].first, .First = i, .Count = 0});
    }
    ++readTags_.back().Count;
  }
}

void HtmlTokenizer::SetContentState(ContentState state) {
  switch (state) {
    case ContentState::Data: state_ = State::Data; break;
    case ContentState::RCDATA: state_ = State::RCDATA; break;
    case ContentState::RAWTEXT: state_ = State::RAWTEXT; break;
    case ContentState::ScriptData: state_ = State::ScriptData; break;
    case ContentState::PLAINTEXT: state_ = State::PLAINTEXT; break;
    case ContentState::CDATASection:
      state_ = State::CDATASection;
      // Only foreign content (SVG, MathML) has CDATA sections; starting in one implies it.
      cdataAllowed_ = true;
      break;
  }
}

// Newlines are normalised before tokenizing: CR LF and a lone CR become LF.
// A CR at the end of a chunk may pair with an LF at the start of the next.
void HtmlTokenizer::Feed(std::string_view chunk) {
  if (finished_ || chunk.empty()) return;
  if (pendingCarriageReturn_) {
    pendingCarriageReturn_ = false;
    if (chunk.front() == '\n') chunk.remove_prefix(1);
  }
  if (std::memchr(chunk.data(), '\r', chunk.size()) != nullptr) {
    normalized_.resize(chunk.size());
    std::size_t out = 0;
    for (std::size_t i = 0; i < chunk.size(); ++i) {
      if (chunk[i] != '\r') {
        normalized_[out++] = chunk[i];
        continue;
      }
      normalized_[out++] = '\n';
      if (i + 1 == chunk.size()) {
        pendingCarriageReturn_ = true;
      } else if (chunk[i + 1] == '\n') {
        ++i;
      }
    }
    chunk = std::string_view(normalized_).substr(0, out);
  }
  run(chunk.data(), chunk.data() + chunk.size(), false);
}

void HtmlTokenizer::Finish() {
  if (finished_) return;
  run(nullptr, nullptr, true);
  finished_ = true;
}

// ---------------------------------------------------------------------------
// Whole tags

// A tag that lies whole inside the chunk, read in one go: what the tag states
// below do with an ordinary tag, without stepping through them. p is at the
// first letter of the name. Returns the position after the tag, which has been
// emitted; or null when the tag runs past the chunk or holds what only the
// states handle (NUL, or a character reference in a kept value). Then nothing
// has been emitted and the caller goes on in the states from the same letter.
[[gnu::always_inline]] inline const char* HtmlTokenizer::readWholeTag(const char* p, const char* const end, bool isEnd,
                                                                      const char*& nextOpen) {
  startTagToken(isEnd);
  const char* const start = p;
  // Most tags start with a name of fewer than 16 bytes, and many end within them too.
  char lowered[16];
  html_scan::TagStart shape;
  const char* nameEnd = nullptr;
  if (end - p >= 16) {
    shape = html_scan::lowerTagStart(p, lowered);
    nameEnd = p + shape.NameLength();
    // A control byte other than white space and NUL belongs to the name: the long way then.
    if (nameEnd == p + 16 || !kTagNameStops.Contains(*nameEnd)) nameEnd = nullptr;
  }
  std::string_view tagName;
  if (nameEnd != nullptr) {
    tagName = std::string_view(lowered, static_cast<std::size_t>(nameEnd - p));
  } else {
    nameEnd = kTagNameStops.Find(p, end);
    if (nameEnd == end) return nullptr;
    appendLowered(tagName_, p, nameEnd);
    tagName = tagName_;
  }
  if (*nameEnd == '\0') return nullptr;
  p = nameEnd;
  // The sink's entries for this tag; when it reads every attribute, all tags have some.
  const std::span<const AttributeRead> read = attributesReadOf(tagName);
  const bool toSink = sinkTakes(read);
  const bool readsSome = !isEnd && (attributesRead_.empty() || !read.empty());
  if (!readsSome) {
    // A '>' among the 16 bytes with no value before it ends the tag.
    if (const unsigned plainClose = shape.PlainClose(); plainClose != 0) {
      const char* close = start + std::countr_zero(plainClose);
      selfClosing_ = close[-1] == '/';
      emitTag(tagName, toSink);
      // The next '<' when it lies among the same bytes.
      if (const unsigned opens = shape.OpensAfter(plainClose); opens != 0) nextOpen = start + std::countr_zero(opens);
      return close + 1;
    }
    const char* close = passAttributes(p, end, selfClosing_);
    if (close == nullptr) return nullptr;
    emitTag(tagName, toSink);
    return close + 1;
  }
  for (;;) {
    // Before (or after) an attribute name; also where the states go after a value.
    p = skipWhitespace(p, end);
    if (p == end) return nullptr;
    if (*p == '>') {
      emitTag(tagName, toSink);
      return p + 1;
    }
    if (*p == '/') {
      if (p + 1 == end) return nullptr;
      if (p[1] == '>') {
        selfClosing_ = true;
        emitTag(tagName, toSink);
        return p + 2;
      }
      ++p;
      continue;
    }
    // The name; a leading '=' belongs to it.
    if (*p == '\0') return nullptr;
    const char* const name = p;
    p = kAttributeNameStops.Find(p + 1, end);
    if (p == end || *p == '\0') return nullptr;
    attribute_ = nullptr;
    if (readsSome) {
      const AttributeRead* entry = attributesRead_.empty()
                                       ? nullptr
                                       : readEntry(read, std::string_view(name, static_cast<std::size_t>(p - name)));
      if (entry != nullptr || attributesRead_.empty()) {
        startAttribute();
        // A name the sink named is lower case already.
        if (entry != nullptr) {
          attribute_->Name = entry->second;
        } else {
          appendLowered(attribute_->Name, name, p);
        }
        keepUnlessDuplicate();
      }
    }
    p = skipWhitespace(p, end);
    if (p == end) return nullptr;
    if (*p != '=') continue;
    p = skipWhitespace(p + 1, end);
    if (p == end) return nullptr;
    if (attribute_ == nullptr) {
      p = passValue(p, end);
      if (p == nullptr) return nullptr;
      continue;
    }
    // A kept value ends at its quote, or unquoted at white space or '>'; one
    // that holds a character reference or a NUL is left to the states.
    const char* valueEnd = p;
    const char* next = p;
    if (*p == '"' || *p == '\'') {
      const char quote = *p++;
      valueEnd = quote == '"' ? kDoubleQuotedStops.Find(p, end) : kSingleQuotedStops.Find(p, end);
      if (valueEnd == end || *valueEnd != quote) return nullptr;
      next = valueEnd + 1;
    } else if (*p != '>') {
      valueEnd = next = kUnquotedStops.Find(p, end);
      if (valueEnd == end || *valueEnd == '&' || *valueEnd == '\0') return nullptr;
    }
    appendToValue(std::string_view(p, static_cast<std::size_t>(valueEnd - p)));
    p = next;
  }
}

// Without text, and with only the tags read going to the sink, most tags
// matter only for where they end: start and end tags whose name is not noted
// are passed over. This is one such tag, from its '<' with at least 18 bytes
// in the chunk: one that closes within the 16 bytes from its name on with no
// attribute value before is passed on a look at those bytes. Returns its '>',
// or null when the tag is not one to pass over.
[[gnu::always_inline]] inline const char* HtmlTokenizer::closeOfPassedTag(const char* p, const char* const end) const {
  // Start and end tags come mixed: an addition, not a branch, steps over the '/'.
  const char* const name = p + 1 + static_cast<int>(p[1] == '/');
  if (!isAsciiAlpha(static_cast<unsigned char>(*name))) return nullptr;
  const html_scan::TagStart shape = html_scan::tagStart(name);
  const int length = shape.NameLength();
  // A NUL or another control byte after the name, or a long name: the whole way.
  if (length == 16 || !kTagNameStops.Contains(name[length]) || name[length] == '\0') return nullptr;
  if ((notedTagLengths_[static_cast<unsigned char>(toAsciiLower(static_cast<unsigned char>(*name)))] &
       lengthBit(static_cast<std::size_t>(length))) != 0) {
    return nullptr;
  }
  if (const unsigned plainClose = shape.PlainClose(); plainClose != 0) return name + std::countr_zero(plainClose);
  // Attributes with values: their quotes decide which '>' closes the tag.
  bool selfClosing = false;
  return passAttributes(name + length, end, selfClosing);
}

// Passes over the tags closeOfPassedTag passes, from the '<' at p. The '<'s
// are found 64 bytes at a time ahead of the tags, so that finding the next
// tag does not wait for the end of this one: a '<' before that end lies in a
// quoted value and is passed over. Returns the first '<' that needs more (or end).
const char* HtmlTokenizer::passPlainTags(const char* p, const char* const end) const {
  const char* passed = p;  // the bytes before it are passed over
  // The next block starts after the last tag passed when that reaches further
  // (a long quoted value is not looked through again for '<').
  for (; end - p >= 64; p = std::max(p + 64, passed)) {
    for (std::uint64_t opens = kTagStarts.BitsIn64(p); opens != 0; opens &= opens - 1) {
      const char* const open = p + std::countr_zero(opens);
      if (open < passed) continue;
      if (end - open < 18) return open;
      const char* const close = closeOfPassedTag(open, end);
      if (close == nullptr) return open;
      passed = close + 1;
    }
  }
  p = kTagStarts.Find(std::max(p, passed), end);
  while (end - p >= 18) {
    const char* const close = closeOfPassedTag(p, end);
    if (close == nullptr) return p;
    p = kTagStarts.Find(close + 1, end);
  }
  return p;
}

// The data state at a '<': tags that lie whole in the chunk, and the text
// between them, are read here without the states. Returns where the states go
// on, having set the state to go on in.
const char* HtmlTokenizer::readTags(const char* p, const char* const end) {
  const bool passesPlainTags = onlyTagsRead_ && followRawTextElements_;
  for (;;) {
    if (passesPlainTags && !wantsText_) {
      p = passPlainTags(p, end);
      if (p == end) return p;
    }
    const char* after = nullptr;
    const char* nextOpen = nullptr;
    if (end - p >= 3) {
      if (isAsciiAlpha(static_cast<unsigned char>(p[1]))) {
        after = readWholeTag(p + 1, end, false, nextOpen);
      } else if (p[1] == '/' && isAsciiAlpha(static_cast<unsigned char>(p[2]))) {
        after = readWholeTag(p + 2, end, true, nextOpen);
      }
    }
    if (after == nullptr) {
      state_ = State::TagOpen;
      return p + 1;
    }
    if (state_ != State::Data) return after;
    if (wantsText_) {
      p = kDataStops.Find(after, end);
      emitText(std::string_view(after, static_cast<std::size_t>(p - after)));
    } else {
      // Without a text sink a character reference only makes text, so only '<' matters.
      p = nextOpen != nullptr ? nextOpen : kTagStarts.Find(after, end);
    }
    if (p == end || *p != '<') return p;
  }
}

// ---------------------------------------------------------------------------
// Tokens

void HtmlTokenizer::emitText(std::string_view s) {
  if (wantsText_ && !s.empty()) sink_.Text(s);
}

void HtmlTokenizer::startTagToken(bool isEnd) {
  isEndTag_ = isEnd;
  selfClosing_ = false;
  tagName_.clear();
  attributeCount_ = 0;
  attribute_ = nullptr;
  if (!attributeNames_.empty()) attributeNames_.clear();
}

void HtmlTokenizer::emitCurrentTag() { emitTag(tagName_, sinkTakes(attributesReadOf(tagName_))); }

// "Switch to the data state. Emit the current tag token." Start tags of
// raw-text elements then switch on to the state of their content, unless they
// close themselves inside SVG or MathML, where such a tag is a whole element.
[[gnu::always_inline]] inline void HtmlTokenizer::emitTag(std::string_view name, bool toSink) {
  state_ = State::Data;
  if (isEndTag_) {
    if (toSink) sink_.EndTag(HtmlTag{name, {}, selfClosing_});
    if (openForeignRoots_ != 0 && isForeignRoot(name)) --openForeignRoots_;
    return;
  }
  if (toSink) sink_.StartTag(HtmlTag{name, std::span(attributes_.data(), attributeCount_), selfClosing_});
  if (!followRawTextElements_) {
    lastStartTag_ = name;
    return;
  }
  if (!selfClosing_ && isForeignRoot(name)) ++openForeignRoots_;
  if (selfClosing_ && openForeignRoots_ != 0) return;
  // Following them, only such an element leads into the states that look at the last start tag.
  if (auto content = contentStateAfter(name)) {
    SetContentState(*content);
    lastStartTag_ = name;
  }
}

void HtmlTokenizer::startAttribute() {
  if (attributes_.size() == attributeCount_) attributes_.emplace_back();
  attribute_ = &attributes_[attributeCount_];
  attribute_->Name.clear();
  attribute_->Value.clear();
}

// On leaving the attribute name state: an attribute the sink does not read, or
// whose name the tag already has, is dropped, and its value is skipped.
void HtmlTokenizer::finishAttributeName() {
  if (isEndTag_ || !readsAttribute(attributesReadOf(tagName_), attribute_->Name)) {
    attribute_ = nullptr;
    return;
  }
  keepUnlessDuplicate();
}

void HtmlTokenizer::keepUnlessDuplicate() {
  if (isDuplicateAttributeName()) {
    attribute_ = nullptr;
  } else {
    ++attributeCount_;
  }
}

// The entries of attributesRead_ for a start tag. Called for every tag, so most
// names are turned away by their first byte and length.
[[gnu::always_inline]] inline std::span<const HtmlTokenizer::AttributeRead> HtmlTokenizer::attributesReadOf(
    std::string_view tag) const {
  const std::uint32_t lengths = readTagLengths_[static_cast<unsigned char>(tag.front())];
  if ((lengths & lengthBit(tag.size())) == 0) return {};
  for (const ReadTag& read : readTags_) {
    if (html_scan::sameName(read.Name, tag)) {
      return std::span(attributesRead_).subspan(read.First, read.Count);
    }
  }
  return {};
}

// Whether the sink reads an attribute `name` (in any case), given the entries of its tag.
bool HtmlTokenizer::readsAttribute(std::span<const AttributeRead> ofTag, std::string_view name) const {
  return attributesRead_.empty() || readEntry(ofTag, name) != nullptr;
}

// The entry among those of a tag for an attribute `name` in any case; null when there is none.
[[gnu::always_inline]] inline const HtmlTokenizer::AttributeRead* HtmlTokenizer::readEntry(
    std::span<const AttributeRead> ofTag, std::string_view name) {
  for (const AttributeRead& read : ofTag) {
    if (html_scan::sameNameIgnoringCase(read.second, name)) return &read;
  }
  return nullptr;
}

// A value that grows past kMaxNameOrValueBytes is dropped whole and the rest of it skipped.
void HtmlTokenizer::appendToValue(std::string_view s) {
  if (attribute_ == nullptr) return;
  if (attribute_->Value.size() + s.size() > kMaxNameOrValueBytes) {
    attribute_->Value.clear();
    attribute_->Value.shrink_to_fit();
    attribute_ = nullptr;
    return;
  }
  attribute_->Value += s;
}

bool HtmlTokenizer::isDuplicateAttributeName() {
  const std::string& name = attribute_->Name;
  if (attributeCount_ < kLinearDuplicateScan) {
    for (std::size_t i = 0; i < attributeCount_; ++i) {
      if (attributes_[i].Name == name) return true;
    }
    return false;
  }
  if (attributeNames_.empty()) {
    for (std::size_t i = 0; i < attributeCount_; ++i) attributeNames_.insert(attributes_[i].Name);
  }
  return !attributeNames_.insert(name).second;
}

void HtmlTokenizer::startComment() { comment_.clear(); }

void HtmlTokenizer::appendComment(std::string_view s) {
  if (wantsComments_) comment_ += s;
}

void HtmlTokenizer::emitComment() {
  if (wantsComments_) sink_.Comment(comment_);
}

void HtmlTokenizer::startDoctype() {
  doctypeName_.clear();
  doctypePublicId_.clear();
  doctypeSystemId_.clear();
  hasDoctypeName_ = hasDoctypePublicId_ = hasDoctypeSystemId_ = false;
  forceQuirks_ = false;
}

void HtmlTokenizer::appendDoctype(std::string& field, std::string_view s) {
  if (wantsDoctypes_) field += s;
}

void HtmlTokenizer::emitDoctype() {
  if (!wantsDoctypes_) return;
  HtmlDoctype doctype;
  if (hasDoctypeName_) doctype.Name = doctypeName_;
  if (hasDoctypePublicId_) doctype.PublicID = doctypePublicId_;
  if (hasDoctypeSystemId_) doctype.SystemID = doctypeSystemId_;
  doctype.ForceQuirks = forceQuirks_;
  sink_.Doctype(doctype);
}

// ---------------------------------------------------------------------------
// Character references

bool HtmlTokenizer::inAttributeValue() const {
  return returnState_ == State::AttributeValueDoubleQuoted || returnState_ == State::AttributeValueSingleQuoted ||
         returnState_ == State::AttributeValueUnquoted;
}

// "Flush code points consumed as a character reference."
void HtmlTokenizer::flushCharacterReference(std::string_view s) {
  if (inAttributeValue()) {
    appendToValue(s);
  } else {
    emitText(s);
  }
}

// Narrows the candidate names to those continuing with ch; false when none does.
bool HtmlTokenizer::extendNamedReference(char ch) {
  const auto names = htmlEntities();
  const std::size_t k = reference_.size();
  const auto first = names.begin() + static_cast<std::ptrdiff_t>(referenceLow_);
  const auto last = names.begin() + static_cast<std::ptrdiff_t>(referenceHigh_);
  // Within the candidates a name of length k (if any) sorts first, then the rest by their k-th byte.
  const auto low = std::lower_bound(first, last, ch,
                                    [k](const HtmlEntity& e, char x) { return e.Name.size() <= k || e.Name[k] < x; });
  const auto high = std::upper_bound(low, last, ch, [k](char x, const HtmlEntity& e) { return x < e.Name[k]; });
  if (low == high) return false;
  referenceLow_ = static_cast<std::size_t>(low - names.begin());
  referenceHigh_ = static_cast<std::size_t>(high - names.begin());
  reference_ += ch;
  if (low->Name.size() == k + 1) {
    matchedLength_ = k + 1;
    matchedEntity_ = referenceLow_;
  }
  return true;
}

// The longest name has been read; `next` is the character after reference_.
// Characters read past the longest full name were only looked at: they are
// letters and digits, which every return state takes literally.
void HtmlTokenizer::resolveNamedReference(int next) {
  if (matchedLength_ == 0) {
    flushCharacterReference("&");
    flushCharacterReference(reference_);
    state_ = State::AmbiguousAmpersand;
    return;
  }
  const std::string_view rest = std::string_view(reference_).substr(matchedLength_);
  const int after = rest.empty() ? next : static_cast<unsigned char>(rest.front());
  const bool endsWithSemicolon = reference_[matchedLength_ - 1] == ';';
  // In attribute values "&copy=1" stays as written, for URLs from before named references.
  if (inAttributeValue() && !endsWithSemicolon && (after == '=' || isAsciiAlphanumeric(after))) {
    flushCharacterReference("&");
    flushCharacterReference(reference_);
  } else {
    flushCharacterReference(htmlEntities()[matchedEntity_].Value);
    flushCharacterReference(rest);
  }
  state_ = returnState_;
}

void HtmlTokenizer::resolveNumericReference() {
  std::string utf8;
  appendUtf8(utf8, numericReferenceCodePoint(referenceCode_));
  flushCharacterReference(utf8);
}

// ---------------------------------------------------------------------------
// Steps shared by states that differ only in the state they return to

// The end tag name states of RCDATA, RAWTEXT and script data. A letter that
// cannot lead to an appropriate end tag ends the attempt at once: from there
// on the standard's "anything else" branch is certain, and stopping early
// keeps the buffers as short as the last start tag's name.
bool HtmlTokenizer::textEndTagName(int c, State textState) {
  if (isAsciiAlpha(c)) {
    const char lower = toAsciiLower(c);
    if (tagName_.size() < lastStartTag_.size() && lastStartTag_[tagName_.size()] == lower) {
      tagName_ += lower;
      temporaryBuffer_ += static_cast<char>(c);
      return true;
    }
  } else if (!tagName_.empty() && tagName_ == lastStartTag_) {
    if (isWhitespace(c)) {
      state_ = State::BeforeAttributeName;
      return true;
    }
    if (c == '/') {
      state_ = State::SelfClosingStartTag;
      return true;
    }
    if (c == '>') {
      emitCurrentTag();
      return true;
    }
  }
  emitText("</");
  emitText(temporaryBuffer_);
  state_ = textState;
  return false;
}

// The less-than sign states of RCDATA and RAWTEXT: "</" may start an end tag.
bool HtmlTokenizer::textLessThanSign(int c, State endTagOpen, State textState) {
  if (c == '/') {
    temporaryBuffer_.clear();
    state_ = endTagOpen;
    return true;
  }
  emitText("<");
  state_ = textState;
  return false;
}

// The end tag open states of RCDATA, RAWTEXT and script data. Never consumes.
void HtmlTokenizer::textEndTagOpen(int c, State nameState, State textState) {
  if (isAsciiAlpha(c)) {
    startTagToken(true);
    state_ = nameState;
    return;
  }
  emitText("</");
  state_ = textState;
}

// The double- and single-quoted attribute value states. Returns where to go on reading.
const char* HtmlTokenizer::attributeValueQuoted(const char* p, const char* end, int c, char quote, State self) {
  if (c == quote) {
    state_ = State::AfterAttributeValueQuoted;
    return p + 1;
  }
  if (c == '&') {
    returnState_ = self;
    state_ = State::CharacterReference;
    return p + 1;
  }
  if (c == '\0') {
    appendToValue(kReplacement);
    return p + 1;
  }
  if (c == kEof) {
    state_ = State::Finished;
    return p;
  }
  const char* stop = quote == '"' ? kDoubleQuotedStops.Find(p, end) : kSingleQuotedStops.Find(p, end);
  appendToValue(std::string_view(p, static_cast<std::size_t>(stop - p)));
  return stop;
}

// The DOCTYPE public and system identifier states, double- and single-quoted.
bool HtmlTokenizer::doctypeIdentifierQuoted(int c, char quote, std::string& id, State after) {
  if (c == quote) {
    state_ = after;
  } else if (c == '\0') {
    appendDoctype(id, kReplacement);
  } else if (c == '>') {
    forceQuirks_ = true;
    emitDoctype();
    state_ = State::Data;
  } else if (c == kEof) {
    forceQuirks_ = true;
    emitDoctype();
    state_ = State::Finished;
    return false;
  } else {
    const char ch = static_cast<char>(c);
    appendDoctype(id, std::string_view(&ch, 1));
  }
  return true;
}

// The states before a public or system identifier: "after DOCTYPE public/system
// keyword" (afterKeyword) and "before DOCTYPE public/system identifier". They
// differ only in that white space leads from the first to the second.
bool HtmlTokenizer::doctypeIdentifierStart(int c, bool isPublic, bool afterKeyword) {
  if (isWhitespace(c)) {
    if (afterKeyword) {
      state_ = isPublic ? State::BeforeDOCTYPEPublicIdentifier : State::BeforeDOCTYPESystemIdentifier;
    }
    return true;
  }
  if (c == '"' || c == '\'') {
    const bool dq = c == '"';
    if (isPublic) {
      hasDoctypePublicId_ = true;
      doctypePublicId_.clear();
      state_ = dq ? State::DOCTYPEPublicIdentifierDoubleQuoted : State::DOCTYPEPublicIdentifierSingleQuoted;
    } else {
      hasDoctypeSystemId_ = true;
      doctypeSystemId_.clear();
      state_ = dq ? State::DOCTYPESystemIdentifierDoubleQuoted : State::DOCTYPESystemIdentifierSingleQuoted;
    }
    return true;
  }
  forceQuirks_ = true;
  if (c == '>') {
    emitDoctype();
    state_ = State::Data;
    return true;
  }
  if (c == kEof) {
    emitDoctype();
    state_ = State::Finished;
    return false;
  }
  state_ = State::BogusDOCTYPE;
  return false;
}

}  // namespace qm

namespace qm {

// The escaped and double-escaped script data states after "<!--" in a script,
// and their dash and dash-dash states (`dashes` 0, 1 or 2). Returns where to go on reading.
const char* HtmlTokenizer::scriptDataEscaped(const char* p, const char* end, int c, bool doubleEscaped, int dashes) {
  const State body = doubleEscaped ? State::ScriptDataDoubleEscaped : State::ScriptDataEscaped;
  if (c == '-') {
    emitText("-");
    if (dashes < 2) {
      state_ = dashes == 0
                   ? (doubleEscaped ? State::ScriptDataDoubleEscapedDash : State::ScriptDataEscapedDash)
                   : (doubleEscaped ? State::ScriptDataDoubleEscapedDashDash : State::ScriptDataEscapedDashDash);
    }
    return p + 1;
  }
  if (c == '<') {
    if (doubleEscaped) emitText("<");
    state_ = doubleEscaped ? State::ScriptDataDoubleEscapedLessThanSign : State::ScriptDataEscapedLessThanSign;
    return p + 1;
  }
  if (c == '>' && dashes == 2) {
    emitText(">");
    state_ = State::ScriptData;
    return p + 1;
  }
  if (c == kEof) {
    state_ = State::Finished;
    return p;
  }
  state_ = body;
  if (c == '\0') {
    emitText(kReplacement);
    return p + 1;
  }
  if (dashes != 0) {
    emitText(std::string_view(p, 1));
    return p + 1;
  }
  const char* stop = kScriptEscapedStops.Find(p, end);
  emitText(std::string_view(p, static_cast<std::size_t>(stop - p)));
  return stop;
}

// The double escape start and end states: "script" after "<" or "</" inside
// an escaped script toggles double escaping.
bool HtmlTokenizer::scriptDataDoubleEscapeBoundary(int c, State ifScript, State otherwise) {
  if (isWhitespace(c) || c == '/' || c == '>') {
    const char ch = static_cast<char>(c);
    emitText(std::string_view(&ch, 1));
    state_ = temporaryBuffer_ == "script" ? ifScript : otherwise;
    return true;
  }
  if (isAsciiAlpha(c)) {
    // Only "script" matters, so the buffer need not grow past its length + 1.
    if (temporaryBuffer_.size() <= 6) temporaryBuffer_ += toAsciiLower(c);
    const char ch = static_cast<char>(c);
    emitText(std::string_view(&ch, 1));
    return true;
  }
  state_ = otherwise;
  return false;
}

// ---------------------------------------------------------------------------
// The state machine

#define SWITCH_TO(s)   \
  {                    \
    state_ = State::s; \
    ++p;               \
    continue;          \
  }
#define RECONSUME_IN(s) \
  {                     \
    state_ = State::s;  \
    continue;           \
  }
#define RECONSUME_IN_RETURN_STATE \
  {                               \
    state_ = returnState_;        \
    continue;                     \
  }
#define CONSUME \
  {             \
    ++p;        \
    continue;   \
  }
#define EMIT_EOF              \
  {                           \
    state_ = State::Finished; \
    return;                   \
  }

void HtmlTokenizer::run(const char* p, const char* const end, const bool atEof) {
  // Ordinary characters of the text states up to the next stop byte. Without a
  // text sink only '<' can matter in them (a character reference only makes
  // text), so the scan is then for that alone.
  const auto textRun = [&](const auto& stops) -> const char* {
    if (!wantsText_) return kTagStarts.Find(p + 1, end);
    const char* stop = stops.Find(p + 1, end);
    emitText(std::string_view(p, static_cast<std::size_t>(stop - p)));
    return stop;
  };
  const auto single = [&] { return std::string_view(p, 1); };

  for (;;) {
    if (state_ == State::Finished) return;
    if (p == end && !atEof) return;
    const int c = p != end ? static_cast<unsigned char>(*p) : kEof;

    switch (state_) {
      // 13.2.5.1 Data state
      case State::Data:
        if (c == '<') {
          p = readTags(p, end);
          continue;
        }
        if (c == '&' && wantsText_) {
          returnState_ = State::Data;
          SWITCH_TO(CharacterReference);
        }
        if (c == kEof) EMIT_EOF;
        p = textRun(kDataStops);
        continue;

      // 13.2.5.2 RCDATA state
      case State::RCDATA:
        if (c == '&' && wantsText_) {
          returnState_ = State::RCDATA;
          SWITCH_TO(CharacterReference);
        }
        if (c == '<') SWITCH_TO(RCDATALessThanSign);
        if (c == '\0') {
          emitText(kReplacement);
          CONSUME;
        }
        if (c == kEof) EMIT_EOF;
        p = textRun(kRCDATAStops);
        continue;

      // 13.2.5.3 RAWTEXT state
      case State::RAWTEXT:
        if (c == '<') SWITCH_TO(RAWTEXTLessThanSign);
        if (c == '\0') {
          emitText(kReplacement);
          CONSUME;
        }
        if (c == kEof) EMIT_EOF;
        p = textRun(kRawTextStops);
        continue;

      // 13.2.5.4 Script data state
      case State::ScriptData:
        if (c == '<') SWITCH_TO(ScriptDataLessThanSign);
        if (c == '\0') {
          emitText(kReplacement);
          CONSUME;
        }
        if (c == kEof) EMIT_EOF;
        p = textRun(kRawTextStops);
        continue;

      // 13.2.5.5 PLAINTEXT state
      case State::PLAINTEXT: {
        if (c == '\0') {
          emitText(kReplacement);
          CONSUME;
        }
        if (c == kEof) EMIT_EOF;
        const char* stop = wantsText_ ? kPlainTextStops.Find(p, end) : end;
        emitText(std::string_view(p, static_cast<std::size_t>(stop - p)));
        p = stop;
        continue;
      }

      // 13.2.5.6 Tag open state
      case State::TagOpen:
        if (c == '!') SWITCH_TO(MarkupDeclarationOpen);
        if (c == '/') SWITCH_TO(EndTagOpen);
        if (isAsciiAlpha(c)) {
          startTagToken(false);
          RECONSUME_IN(TagName);
        }
        if (c == '?') {
          startComment();
          RECONSUME_IN(BogusComment);
        }
        emitText("<");
        if (c == kEof) EMIT_EOF;
        RECONSUME_IN(Data);

      // 13.2.5.7 End tag open state
      case State::EndTagOpen:
        if (isAsciiAlpha(c)) {
          startTagToken(true);
          RECONSUME_IN(TagName);
        }
        if (c == '>') SWITCH_TO(Data);
        if (c == kEof) {
          emitText("</");
          EMIT_EOF;
        }
        startComment();
        RECONSUME_IN(BogusComment);

      // 13.2.5.8 Tag name state
      case State::TagName:
        if (isWhitespace(c)) SWITCH_TO(BeforeAttributeName);
        if (c == '/') SWITCH_TO(SelfClosingStartTag);
        if (c == '>') {
          emitCurrentTag();
          CONSUME;
        }
        if (c == '\0') {
          appendCapped(tagName_, kReplacement);
          CONSUME;
        }
        if (c == kEof) EMIT_EOF;
        p = appendLowered(tagName_, p, kTagNameStops.Find(p, end));
        continue;

      // 13.2.5.9 RCDATA less-than sign state
      case State::RCDATALessThanSign:
        if (textLessThanSign(c, State::RCDATAEndTagOpen, State::RCDATA)) ++p;
        continue;

      // 13.2.5.10 RCDATA end tag open state
      case State::RCDATAEndTagOpen: textEndTagOpen(c, State::RCDATAEndTagName, State::RCDATA); continue;

      // 13.2.5.11 RCDATA end tag name state
      case State::RCDATAEndTagName:
        if (textEndTagName(c, State::RCDATA)) ++p;
        continue;

      // 13.2.5.12 RAWTEXT less-than sign state
      case State::RAWTEXTLessThanSign:
        if (textLessThanSign(c, State::RAWTEXTEndTagOpen, State::RAWTEXT)) ++p;
        continue;

      // 13.2.5.13 RAWTEXT end tag open state
      case State::RAWTEXTEndTagOpen: textEndTagOpen(c, State::RAWTEXTEndTagName, State::RAWTEXT); continue;

      // 13.2.5.14 RAWTEXT end tag name state
      case State::RAWTEXTEndTagName:
        if (textEndTagName(c, State::RAWTEXT)) ++p;
        continue;

      // 13.2.5.15 Script data less-than sign state
      case State::ScriptDataLessThanSign:
        if (c == '/') {
          temporaryBuffer_.clear();
          SWITCH_TO(ScriptDataEndTagOpen);
        }
        if (c == '!') {
          emitText("<!");
          SWITCH_TO(ScriptDataEscapeStart);
        }
        emitText("<");
        RECONSUME_IN(ScriptData);

      // 13.2.5.16 Script data end tag open state
      case State::ScriptDataEndTagOpen: textEndTagOpen(c, State::ScriptDataEndTagName, State::ScriptData); continue;

      // 13.2.5.17 Script data end tag name state
      case State::ScriptDataEndTagName:
        if (textEndTagName(c, State::ScriptData)) ++p;
        continue;

      // 13.2.5.18 Script data escape start state
      case State::ScriptDataEscapeStart:
        if (c == '-') {
          emitText("-");
          SWITCH_TO(ScriptDataEscapeStartDash);
        }
        RECONSUME_IN(ScriptData);

      // 13.2.5.19 Script data escape start dash state
      case State::ScriptDataEscapeStartDash:
        if (c == '-') {
          emitText("-");
          SWITCH_TO(ScriptDataEscapedDashDash);
        }
        RECONSUME_IN(ScriptData);

      // 13.2.5.20 Script data escaped state
      case State::ScriptDataEscaped: p = scriptDataEscaped(p, end, c, false, 0); continue;

      // 13.2.5.21 Script data escaped dash state
      case State::ScriptDataEscapedDash: p = scriptDataEscaped(p, end, c, false, 1); continue;

      // 13.2.5.22 Script data escaped dash dash state
      case State::ScriptDataEscapedDashDash: p = scriptDataEscaped(p, end, c, false, 2); continue;

      // 13.2.5.23 Script data escaped less-than sign state
      case State::ScriptDataEscapedLessThanSign:
        if (c == '/') {
          temporaryBuffer_.clear();
          SWITCH_TO(ScriptDataEscapedEndTagOpen);
        }
        emitText("<");
        if (isAsciiAlpha(c)) {
          temporaryBuffer_.clear();
          RECONSUME_IN(ScriptDataDoubleEscapeStart);
        }
        RECONSUME_IN(ScriptDataEscaped);

      // 13.2.5.24 Script data escaped end tag open state
      case State::ScriptDataEscapedEndTagOpen:
        textEndTagOpen(c, State::ScriptDataEscapedEndTagName, State::ScriptDataEscaped);
        continue;

      // 13.2.5.25 Script data escaped end tag name state
      case State::ScriptDataEscapedEndTagName:
        if (textEndTagName(c, State::ScriptDataEscaped)) ++p;
        continue;

      // 13.2.5.26 Script data double escape start state
      case State::ScriptDataDoubleEscapeStart:
        if (scriptDataDoubleEscapeBoundary(c, State::ScriptDataDoubleEscaped, State::ScriptDataEscaped)) ++p;
        continue;

      // 13.2.5.27 Script data double escaped state
      case State::ScriptDataDoubleEscaped: p = scriptDataEscaped(p, end, c, true, 0); continue;

      // 13.2.5.28 Script data double escaped dash state
      case State::ScriptDataDoubleEscapedDash: p = scriptDataEscaped(p, end, c, true, 1); continue;

      // 13.2.5.29 Script data double escaped dash dash state
      case State::ScriptDataDoubleEscapedDashDash: p = scriptDataEscaped(p, end, c, true, 2); continue;

      // 13.2.5.30 Script data double escaped less-than sign state
      case State::ScriptDataDoubleEscapedLessThanSign:
        if (c == '/') {
          temporaryBuffer_.clear();
          emitText("/");
          SWITCH_TO(ScriptDataDoubleEscapeEnd);
        }
        RECONSUME_IN(ScriptDataDoubleEscaped);

      // 13.2.5.31 Script data double escape end state
      case State::ScriptDataDoubleEscapeEnd:
        if (scriptDataDoubleEscapeBoundary(c, State::ScriptDataEscaped, State::ScriptDataDoubleEscaped)) ++p;
        continue;

      // 13.2.5.32 Before attribute name state
      case State::BeforeAttributeName:
        if (isWhitespace(c)) CONSUME;
        if (c == '/' || c == '>' || c == kEof) RECONSUME_IN(AfterAttributeName);
        startAttribute();
        if (c == '=') {
          attribute_->Name = "=";
          SWITCH_TO(AttributeName);
        }
        RECONSUME_IN(AttributeName);

      // 13.2.5.33 Attribute name state
      case State::AttributeName:
        if (isWhitespace(c) || c == '/' || c == '>' || c == kEof) {
          finishAttributeName();
          RECONSUME_IN(AfterAttributeName);
        }
        if (c == '=') {
          finishAttributeName();
          SWITCH_TO(BeforeAttributeValue);
        }
        if (c == '\0') {
          appendCapped(attribute_->Name, kReplacement);
          CONSUME;
        }
        p = appendLowered(attribute_->Name, p, kAttributeNameStops.Find(p, end));
        continue;

      // 13.2.5.34 After attribute name state
      case State::AfterAttributeName:
        if (isWhitespace(c)) CONSUME;
        if (c == '/') SWITCH_TO(SelfClosingStartTag);
        if (c == '=') SWITCH_TO(BeforeAttributeValue);
        if (c == '>') {
          emitCurrentTag();
          CONSUME;
        }
        if (c == kEof) EMIT_EOF;
        startAttribute();
        RECONSUME_IN(AttributeName);

      // 13.2.5.35 Before attribute value state
      case State::BeforeAttributeValue:
        if (isWhitespace(c)) CONSUME;
        if (c == '"') SWITCH_TO(AttributeValueDoubleQuoted);
        if (c == '\'') SWITCH_TO(AttributeValueSingleQuoted);
        if (c == '>') {
          emitCurrentTag();
          CONSUME;
        }
        RECONSUME_IN(AttributeValueUnquoted);

      // 13.2.5.36 Attribute value (double-quoted) state
      case State::AttributeValueDoubleQuoted:
        p = attributeValueQuoted(p, end, c, '"', State::AttributeValueDoubleQuoted);
        continue;

      // 13.2.5.37 Attribute value (single-quoted) state
      case State::AttributeValueSingleQuoted:
        p = attributeValueQuoted(p, end, c, '\'', State::AttributeValueSingleQuoted);
        continue;

      // 13.2.5.38 Attribute value (unquoted) state
      case State::AttributeValueUnquoted: {
        if (isWhitespace(c)) SWITCH_TO(BeforeAttributeName);
        if (c == '&') {
          returnState_ = State::AttributeValueUnquoted;
          SWITCH_TO(CharacterReference);
        }
        if (c == '>') {
          emitCurrentTag();
          CONSUME;
        }
        if (c == '\0') {
          appendToValue(kReplacement);
          CONSUME;
        }
        if (c == kEof) EMIT_EOF;
        const char* stop = kUnquotedStops.Find(p, end);
        appendToValue(std::string_view(p, static_cast<std::size_t>(stop - p)));
        p = stop;
        continue;
      }

      // 13.2.5.39 After attribute value (quoted) state
      case State::AfterAttributeValueQuoted:
        if (isWhitespace(c)) SWITCH_TO(BeforeAttributeName);
        if (c == '/') SWITCH_TO(SelfClosingStartTag);
        if (c == '>') {
          emitCurrentTag();
          CONSUME;
        }
        if (c == kEof) EMIT_EOF;
        RECONSUME_IN(BeforeAttributeName);

      // 13.2.5.40 Self-closing start tag state
      case State::SelfClosingStartTag:
        if (c == '>') {
          selfClosing_ = true;
          emitCurrentTag();
          CONSUME;
        }
        if (c == kEof) EMIT_EOF;
        RECONSUME_IN(BeforeAttributeName);

      // 13.2.5.41 Bogus comment state
      case State::BogusComment: {
        if (c == '>') {
          emitComment();
          SWITCH_TO(Data);
        }
        if (c == kEof) {
          emitComment();
          EMIT_EOF;
        }
        if (c == '\0') {
          appendComment(kReplacement);
          CONSUME;
        }
        const char* stop = kBogusCommentStops.Find(p, end);
        appendComment(std::string_view(p, static_cast<std::size_t>(stop - p)));
        p = stop;
        continue;
      }

      // 13.2.5.42 Markup declaration open state
      case State::MarkupDeclarationOpen:
        // The keywords may be cut by a chunk boundary: collect them in lookahead_.
        if (c != kEof) {
          lookahead_ += static_cast<char>(c);
          if (lookahead_ == "--") {
            lookahead_.clear();
            startComment();
            SWITCH_TO(CommentStart);
          }
          if (equalsIgnoringAsciiCase("DOCTYPE", lookahead_)) {
            lookahead_.clear();
            SWITCH_TO(DOCTYPE);
          }
          if (lookahead_ == "[CDATA[") {
            lookahead_.clear();
            if (cdataAllowed_) SWITCH_TO(CDATASection);
            startComment();
            appendComment("[CDATA[");
            SWITCH_TO(BogusComment);
          }
          if (std::string_view("--").starts_with(lookahead_) || startsWithIgnoringAsciiCase("DOCTYPE", lookahead_) ||
              std::string_view("[CDATA[").starts_with(lookahead_)) {
            CONSUME;
          }
          lookahead_.pop_back();
        }
        // Anything else: what was read so far starts a bogus comment.
        startComment();
        appendComment(lookahead_);
        lookahead_.clear();
        RECONSUME_IN(BogusComment);

      // 13.2.5.43 Comment start state
      case State::CommentStart:
        if (c == '-') SWITCH_TO(CommentStartDash);
        if (c == '>') {
          emitComment();
          SWITCH_TO(Data);
        }
        RECONSUME_IN(Comment);

      // 13.2.5.44 Comment start dash state
      case State::CommentStartDash:
        if (c == '-') SWITCH_TO(CommentEnd);
        if (c == '>') {
          emitComment();
          SWITCH_TO(Data);
        }
        if (c == kEof) {
          emitComment();
          EMIT_EOF;
        }
        appendComment("-");
        RECONSUME_IN(Comment);

      // 13.2.5.45 Comment state
      case State::Comment: {
        if (c == '<') {
          appendComment("<");
          SWITCH_TO(CommentLessThanSign);
        }
        if (c == '-') SWITCH_TO(CommentEndDash);
        if (c == '\0') {
          appendComment(kReplacement);
          CONSUME;
        }
        if (c == kEof) {
          emitComment();
          EMIT_EOF;
        }
        const char* stop = kCommentStops.Find(p, end);
        appendComment(std::string_view(p, static_cast<std::size_t>(stop - p)));
        p = stop;
        continue;
      }

      // 13.2.5.46 Comment less-than sign state
      case State::CommentLessThanSign:
        if (c == '!') {
          appendComment("!");
          SWITCH_TO(CommentLessThanSignBang);
        }
        if (c == '<') {
          appendComment("<");
          CONSUME;
        }
        RECONSUME_IN(Comment);

      // 13.2.5.47 Comment less-than sign bang state
      case State::CommentLessThanSignBang:
        if (c == '-') SWITCH_TO(CommentLessThanSignBangDash);
        RECONSUME_IN(Comment);

      // 13.2.5.48 Comment less-than sign bang dash state
      case State::CommentLessThanSignBangDash:
        if (c == '-') SWITCH_TO(CommentLessThanSignBangDashDash);
        RECONSUME_IN(CommentEndDash);

      // 13.2.5.49 Comment less-than sign bang dash dash state
      case State::CommentLessThanSignBangDashDash:
        // '>' and end of file as well as anything else (a nested comment) go on in the comment end state.
        RECONSUME_IN(CommentEnd);

      // 13.2.5.50 Comment end dash state
      case State::CommentEndDash:
        if (c == '-') SWITCH_TO(CommentEnd);
        if (c == kEof) {
          emitComment();
          EMIT_EOF;
        }
        appendComment("-");
        RECONSUME_IN(Comment);

      // 13.2.5.51 Comment end state
      case State::CommentEnd:
        if (c == '>') {
          emitComment();
          SWITCH_TO(Data);
        }
        if (c == '!') SWITCH_TO(CommentEndBang);
        if (c == '-') {
          appendComment("-");
          CONSUME;
        }
        if (c == kEof) {
          emitComment();
          EMIT_EOF;
        }
        appendComment("--");
        RECONSUME_IN(Comment);

      // 13.2.5.52 Comment end bang state
      case State::CommentEndBang:
        if (c == '>') {
          emitComment();
          SWITCH_TO(Data);
        }
        if (c == kEof) {
          emitComment();
          EMIT_EOF;
        }
        appendComment("--!");
        if (c == '-') SWITCH_TO(CommentEndDash);
        RECONSUME_IN(Comment);

      // 13.2.5.53 DOCTYPE state
      case State::DOCTYPE:
        if (isWhitespace(c)) SWITCH_TO(BeforeDOCTYPEName);
        if (c == kEof) {
          startDoctype();
          forceQuirks_ = true;
          emitDoctype();
          EMIT_EOF;
        }
        RECONSUME_IN(BeforeDOCTYPEName);

      // 13.2.5.54 Before DOCTYPE name state
      case State::BeforeDOCTYPEName:
        if (isWhitespace(c)) CONSUME;
        startDoctype();
        if (c == '>' || c == kEof) {
          forceQuirks_ = true;
          emitDoctype();
          if (c == kEof) EMIT_EOF;
          SWITCH_TO(Data);
        }
        hasDoctypeName_ = true;
        RECONSUME_IN(DOCTYPEName);

      // 13.2.5.55 DOCTYPE name state
      case State::DOCTYPEName:
        if (isWhitespace(c)) SWITCH_TO(AfterDOCTYPEName);
        if (c == '>') {
          emitDoctype();
          SWITCH_TO(Data);
        }
        if (c == '\0') {
          appendDoctype(doctypeName_, kReplacement);
          CONSUME;
        }
        if (c == kEof) {
          forceQuirks_ = true;
          emitDoctype();
          EMIT_EOF;
        }
        {
          const char lower = toAsciiLower(c);
          appendDoctype(doctypeName_, std::string_view(&lower, 1));
        }
        CONSUME;

      // 13.2.5.56 After DOCTYPE name state
      case State::AfterDOCTYPEName:
        if (lookahead_.empty()) {
          if (isWhitespace(c)) CONSUME;
          if (c == '>') {
            emitDoctype();
            SWITCH_TO(Data);
          }
          if (c == kEof) {
            forceQuirks_ = true;
            emitDoctype();
            EMIT_EOF;
          }
        }
        // "PUBLIC" or "SYSTEM", possibly cut by a chunk boundary.
        if (c != kEof) {
          lookahead_ += static_cast<char>(c);
          if (equalsIgnoringAsciiCase("PUBLIC", lookahead_)) {
            lookahead_.clear();
            SWITCH_TO(AfterDOCTYPEPublicKeyword);
          }
          if (equalsIgnoringAsciiCase("SYSTEM", lookahead_)) {
            lookahead_.clear();
            SWITCH_TO(AfterDOCTYPESystemKeyword);
          }
          if (startsWithIgnoringAsciiCase("PUBLIC", lookahead_) || startsWithIgnoringAsciiCase("SYSTEM", lookahead_)) {
            CONSUME;
          }
        }
        // The letters read so far would have been ignored by the bogus DOCTYPE state.
        lookahead_.clear();
        forceQuirks_ = true;
        RECONSUME_IN(BogusDOCTYPE);

      // 13.2.5.57 After DOCTYPE public keyword state
      case State::AfterDOCTYPEPublicKeyword:
        if (doctypeIdentifierStart(c, true, true)) ++p;
        continue;

      // 13.2.5.58 Before DOCTYPE public identifier state
      case State::BeforeDOCTYPEPublicIdentifier:
        if (doctypeIdentifierStart(c, true, false)) ++p;
        continue;

      // 13.2.5.59 DOCTYPE public identifier (double-quoted) state
      case State::DOCTYPEPublicIdentifierDoubleQuoted:
        if (doctypeIdentifierQuoted(c, '"', doctypePublicId_, State::AfterDOCTYPEPublicIdentifier)) ++p;
        continue;

      // 13.2.5.60 DOCTYPE public identifier (single-quoted) state
      case State::DOCTYPEPublicIdentifierSingleQuoted:
        if (doctypeIdentifierQuoted(c, '\'', doctypePublicId_, State::AfterDOCTYPEPublicIdentifier)) ++p;
        continue;

      // 13.2.5.61 After DOCTYPE public identifier state
      case State::AfterDOCTYPEPublicIdentifier:
        if (isWhitespace(c)) SWITCH_TO(BetweenDOCTYPEPublicAndSystemIdentifiers);
        [[fallthrough]];

      // 13.2.5.62 Between DOCTYPE public and system identifiers state
      case State::BetweenDOCTYPEPublicAndSystemIdentifiers:
        // The previous state differs only in where white space leads.
        if (isWhitespace(c)) CONSUME;
        if (c == '>') {
          emitDoctype();
          SWITCH_TO(Data);
        }
        if (c == '"' || c == '\'') {
          // Missing white space after the public identifier is only a parse error.
          state_ = State::BeforeDOCTYPESystemIdentifier;
          continue;
        }
        forceQuirks_ = true;
        if (c == kEof) {
          emitDoctype();
          EMIT_EOF;
        }
        RECONSUME_IN(BogusDOCTYPE);

      // 13.2.5.63 After DOCTYPE system keyword state
      case State::AfterDOCTYPESystemKeyword:
        if (doctypeIdentifierStart(c, false, true)) ++p;
        continue;

      // 13.2.5.64 Before DOCTYPE system identifier state
      case State::BeforeDOCTYPESystemIdentifier:
        if (doctypeIdentifierStart(c, false, false)) ++p;
        continue;

      // 13.2.5.65 DOCTYPE system identifier (double-quoted) state
      case State::DOCTYPESystemIdentifierDoubleQuoted:
        if (doctypeIdentifierQuoted(c, '"', doctypeSystemId_, State::AfterDOCTYPESystemIdentifier)) ++p;
        continue;

      // 13.2.5.66 DOCTYPE system identifier (single-quoted) state
      case State::DOCTYPESystemIdentifierSingleQuoted:
        if (doctypeIdentifierQuoted(c, '\'', doctypeSystemId_, State::AfterDOCTYPESystemIdentifier)) ++p;
        continue;

      // 13.2.5.67 After DOCTYPE system identifier state
      case State::AfterDOCTYPESystemIdentifier:
        if (isWhitespace(c)) CONSUME;
        if (c == '>') {
          emitDoctype();
          SWITCH_TO(Data);
        }
        if (c == kEof) {
          forceQuirks_ = true;
          emitDoctype();
          EMIT_EOF;
        }
        // Unlike the other DOCTYPE errors, this one leaves the quirks flag alone.
        RECONSUME_IN(BogusDOCTYPE);

      // 13.2.5.68 Bogus DOCTYPE state
      case State::BogusDOCTYPE:
        if (c == '>') {
          emitDoctype();
          SWITCH_TO(Data);
        }
        if (c == kEof) {
          emitDoctype();
          EMIT_EOF;
        }
        CONSUME;

      // 13.2.5.69 CDATA section state
      case State::CDATASection: {
        if (c == ']') SWITCH_TO(CDATASectionBracket);
        if (c == kEof) EMIT_EOF;
        const char* stop = kCDATAStops.Find(p, end);
        emitText(std::string_view(p, static_cast<std::size_t>(stop - p)));
        p = stop;
        continue;
      }

      // 13.2.5.70 CDATA section bracket state
      case State::CDATASectionBracket:
        if (c == ']') SWITCH_TO(CDATASectionEnd);
        emitText("]");
        RECONSUME_IN(CDATASection);

      // 13.2.5.71 CDATA section end state
      case State::CDATASectionEnd:
        if (c == ']') {
          emitText("]");
          CONSUME;
        }
        if (c == '>') SWITCH_TO(Data);
        emitText("]]");
        RECONSUME_IN(CDATASection);

      // 13.2.5.72 Character reference state
      case State::CharacterReference:
        temporaryBuffer_ = "&";
        if (isAsciiAlphanumeric(c)) {
          reference_.clear();
          referenceLow_ = 0;
          referenceHigh_ = htmlEntities().size();
          matchedLength_ = 0;
          RECONSUME_IN(NamedCharacterReference);
        }
        if (c == '#') {
          temporaryBuffer_ += '#';
          SWITCH_TO(NumericCharacterReference);
        }
        flushCharacterReference(temporaryBuffer_);
        RECONSUME_IN_RETURN_STATE;

      // 13.2.5.73 Named character reference state
      case State::NamedCharacterReference:
        // Longest match: read on while some name continues with the next character.
        if ((isAsciiAlphanumeric(c) || c == ';') && extendNamedReference(static_cast<char>(c))) CONSUME;
        resolveNamedReference(c);
        continue;

      // 13.2.5.74 Ambiguous ampersand state
      case State::AmbiguousAmpersand:
        if (isAsciiAlphanumeric(c)) {
          flushCharacterReference(single());
          CONSUME;
        }
        RECONSUME_IN_RETURN_STATE;

      // 13.2.5.75 Numeric character reference state
      case State::NumericCharacterReference:
        referenceCode_ = 0;
        if (c == 'x' || c == 'X') {
          temporaryBuffer_ += static_cast<char>(c);
          SWITCH_TO(HexadecimalCharacterReferenceStart);
        }
        RECONSUME_IN(DecimalCharacterReferenceStart);

      // 13.2.5.76 Hexadecimal character reference start state
      case State::HexadecimalCharacterReferenceStart:
        if (isAsciiHexDigit(c)) RECONSUME_IN(HexadecimalCharacterReference);
        flushCharacterReference(temporaryBuffer_);
        RECONSUME_IN_RETURN_STATE;

      // 13.2.5.77 Decimal character reference start state
      case State::DecimalCharacterReferenceStart:
        if (isAsciiDigit(c)) RECONSUME_IN(DecimalCharacterReference);
        flushCharacterReference(temporaryBuffer_);
        RECONSUME_IN_RETURN_STATE;

      // 13.2.5.78 Hexadecimal character reference state
      case State::HexadecimalCharacterReference:
        if (isAsciiHexDigit(c)) {
          const int digit = isAsciiDigit(c) ? c - '0' : toAsciiLower(c) - 'a' + 10;
          // Anything past U+10FFFF is out of range however long it gets; stop growing there.
          referenceCode_ = std::min<std::uint32_t>(referenceCode_ * 16 + static_cast<std::uint32_t>(digit), 0x110000);
          CONSUME;
        }
        if (c == ';') SWITCH_TO(NumericCharacterReferenceEnd);
        RECONSUME_IN(NumericCharacterReferenceEnd);

      // 13.2.5.79 Decimal character reference state
      case State::DecimalCharacterReference:
        if (isAsciiDigit(c)) {
          referenceCode_ = std::min<std::uint32_t>(referenceCode_ * 10 + static_cast<std::uint32_t>(c - '0'), 0x110000);
          CONSUME;
        }
        if (c == ';') SWITCH_TO(NumericCharacterReferenceEnd);
        RECONSUME_IN(NumericCharacterReferenceEnd);

      // 13.2.5.80 Numeric character reference end state
      case State::NumericCharacterReferenceEnd: resolveNumericReference(); RECONSUME_IN_RETURN_STATE;

      case State::Finished: return;
    }
  }
}

#undef SWITCH_TO
#undef RECONSUME_IN
#undef RECONSUME_IN_RETURN_STATE
#undef CONSUME
#undef EMIT_EOF

}  // namespace qm
