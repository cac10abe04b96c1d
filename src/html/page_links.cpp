#include "html/page_links.h"

#include <array>
#include <cstdint>

#include "base/text.h"
#include "html/byte_scan.h"
#include "html/html_tokenizer.h"

namespace qm {
namespace {

// The attributes read: those that hold links, the title of a link and the
// alt text of an image (the text of an image-only link); and the tags of
// <style>, whose content, like a script's, is no part of a link's text.
constexpr HtmlAttributeRead kLinkAttributes[] = {
    {"a", "href"}, {"a", "title"}, {"img", "src"}, {"img", "alt"}, {"script", "src"}, {"link", "href"}, {"style", ""},
};

// Elements whose content is raw text, never shown.
bool isRawTextElement(std::string_view tag) { return tag == "script" || tag == "style"; }

std::string_view attributeOf(const HtmlTag& tag, std::string_view name) {
  for (const HtmlAttribute& attribute : tag.Attributes) {
    if (html_scan::sameName(attribute.Name, name)) return attribute.Value;
  }
  return {};
}

bool isVisibleAscii(char c) { return c > ' ' && c < 0x7F; }

constexpr bool isAsciiSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// What a byte of link text is, looked up in one step in the loop over a word.
enum class ByteKind : std::uint8_t { StartsCharacter, Continues, Space };
constexpr std::array<ByteKind, 256> kByteKinds = [] {
  std::array<ByteKind, 256> kinds{};
  for (int c = 0; c < 256; ++c) {
    kinds[c] = isAsciiSpace(static_cast<char>(c)) ? ByteKind::Space
               : (c & 0xC0) == 0x80               ? ByteKind::Continues
                                                  : ByteKind::StartsCharacter;
  }
  return kinds;
}();

// Text as a reader sees it: runs of white space as one space, none at either
// end, at most kMaxLinkTextCharacters characters (whole UTF-8 sequences).
class CollapsedText {
 public:
  void Append(std::string_view piece) {
    std::size_t i = 0;
    while (i < piece.size() && !full_) {
      if (isAsciiSpace(piece[i])) {
        pendingSpace_ = !text_.empty();
        ++i;
        continue;
      }
      std::size_t end = i;
      std::size_t characters = 0;
      for (; end < piece.size(); ++end) {
        const ByteKind kind = kByteKinds[static_cast<unsigned char>(piece[end])];
        if (kind == ByteKind::Space) break;
        characters += kind == ByteKind::StartsCharacter ? 1 : 0;
      }
      const std::string_view word = piece.substr(i, end - i);
      const std::size_t space = pendingSpace_ ? 1 : 0;
      if (startsCharacter(word.front()) && characters_ + space + characters <= kMaxLinkTextCharacters) {
        // The whole word fits: at once.
        if (pendingSpace_) text_ += ' ';
        text_ += word;
        characters_ += space + characters;
        pendingSpace_ = false;
      } else {
        for (char c : word) appendByte(c);
      }
      i = end;
    }
  }
  [[nodiscard]] bool Full() const { return full_; }
  [[nodiscard]] bool Empty() const { return text_.empty(); }
  // The text, in a string of its own size; the buffer keeps its capacity for the next link.
  std::string Take() {
    std::string text(text_);
    text_.clear();
    characters_ = 0;
    pendingSpace_ = false;
    full_ = false;
    return text;
  }

 private:
  static bool startsCharacter(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }

  // A byte that is not white space, up to the limit.
  void appendByte(char c) {
    if (full_) return;
    if (startsCharacter(c)) {
      if (characters_ + (pendingSpace_ ? 1 : 0) >= kMaxLinkTextCharacters) {
        full_ = true;
        return;
      }
      if (pendingSpace_) {
        text_ += ' ';
        ++characters_;
        pendingSpace_ = false;
      }
      ++characters_;
    }
    text_ += c;
  }

  std::string text_;
  size_t characters_ = 0;
  bool pendingSpace_ = false;
  bool full_ = false;
};

std::string collapsed(std::string_view text) {
  CollapsedText result;
  result.Append(text);
  return result.Take();
}

// The room a page's first link makes in its list.
constexpr std::size_t kFirstListCapacity = 32;

}  // namespace

struct PageLinkExtractor::Impl final : HtmlTokenSink {
  Impl(size_t maxLinks, size_t maxResourceLinks) : MaxLinks(maxLinks), MaxResourceLinks(maxResourceLinks) {}

  const size_t MaxLinks;
  const size_t MaxResourceLinks;
  PageLinks Links;
  HtmlTokenizer Tokenizer{*this};

  // The page link whose element is open: its text is still being read.
  bool LinkOpen = false;
  CollapsedText OpenText;
  std::string OpenImageAlt;  // of the first image inside it
  std::string OpenTitle;
  // Inside a script or style element: its text is left out.
  bool InRawText = false;

  // Both lists are full and the text of the last link is complete.
  [[nodiscard]] bool Full() const {
    return Links.Links.size() >= MaxLinks && Links.ResourceLinks.size() >= MaxResourceLinks &&
           (!LinkOpen || OpenText.Full());
  }

  // The tags of kLinkAttributes; text only inside a page link, turned on while one is open.
  [[nodiscard]] unsigned Wants() const override { return WantOnlyTagsRead; }
  [[nodiscard]] std::span<const HtmlAttributeRead> AttributesRead() const override { return kLinkAttributes; }

  void StartTag(const HtmlTag& tag) override {
    if (tag.Name == "a") {
      // An <a> inside an open one ends it, as a browser's parser does.
      closeLink();
      if (!keep(attributeOf(tag, "href"), Links.Links, Links.LinkTexts, MaxLinks, "")) return;
      LinkOpen = true;
      Tokenizer.SetWantsText(true);
      OpenTitle = attributeOf(tag, "title");
      return;
    }
    if (isRawTextElement(tag.Name) && !tag.SelfClosing) {
      InRawText = true;
      Tokenizer.SetWantsText(false);
    }
    if (tag.Name == "img") {
      if (LinkOpen && OpenImageAlt.empty()) OpenImageAlt = collapsed(attributeOf(tag, "alt"));
      keep(attributeOf(tag, "src"), Links.ResourceLinks, Links.ResourceLinkTexts, MaxResourceLinks, "img src");
    } else if (tag.Name == "script") {
      keep(attributeOf(tag, "src"), Links.ResourceLinks, Links.ResourceLinkTexts, MaxResourceLinks, "script src");
    } else if (tag.Name == "link") {
      keep(attributeOf(tag, "href"), Links.ResourceLinks, Links.ResourceLinkTexts, MaxResourceLinks, "link href");
    }
  }

  void EndTag(const HtmlTag& tag) override {
    if (tag.Name == "a") closeLink();
    if (InRawText && isRawTextElement(tag.Name)) {
      InRawText = false;
      Tokenizer.SetWantsText(LinkOpen && !OpenText.Full());
    }
  }

  void Text(std::string_view piece) override {
    OpenText.Append(piece);
    if (OpenText.Full()) Tokenizer.SetWantsText(false);
  }

  void Finish() {
    Tokenizer.Finish();
    closeLink();
  }

 private:
  // Adds a usable link value and its text unless the list is full.
  static bool keep(std::string_view value, std::vector<std::string>& list, std::vector<std::string>& texts, size_t max,
                   std::string_view text) {
    // Most values start and end with a visible ASCII character: nothing to trim then.
    if (value.empty() || !isVisibleAscii(value.front()) || !isVisibleAscii(value.back())) value = trimSpace(value);
    if (!isUsableURL(value) || list.size() >= max) return false;
    // Pages mostly have a few dozen links: room for them at once instead of growing from one.
    if (list.capacity() == 0) {
      list.reserve(kFirstListCapacity);
      texts.reserve(kFirstListCapacity);
    }
    list.emplace_back(value);
    texts.emplace_back(text);
    return true;
  }

  // The link text: what the element holds, else its image's alt text, else its title.
  void closeLink() {
    if (!LinkOpen) return;
    LinkOpen = false;
    Tokenizer.SetWantsText(false);
    std::string text = OpenText.Take();
    if (text.empty()) text = std::move(OpenImageAlt);
    if (text.empty()) text = collapsed(OpenTitle);
    Links.LinkTexts.back() = std::move(text);
    OpenImageAlt.clear();
    OpenTitle.clear();
  }
};

PageLinkExtractor::PageLinkExtractor(size_t maxLinks, size_t maxResourceLinks)
    : impl_(std::make_unique<Impl>(maxLinks, maxResourceLinks)) {}
PageLinkExtractor::~PageLinkExtractor() = default;

void PageLinkExtractor::Feed(std::string_view chunk) { impl_->Tokenizer.Feed(chunk); }

bool PageLinkExtractor::Full() const { return impl_->Full(); }

PageLinks PageLinkExtractor::Finish() {
  impl_->Finish();
  return std::move(impl_->Links);
}

PageLinks extractPageLinks(std::string_view body) {
  PageLinkExtractor extractor;
  extractor.Feed(body);
  return extractor.Finish();
}

bool isUsableURL(std::string_view value) {
  if (value.empty()) return false;
  // Only values starting with one of these can be turned away.
  std::string_view rejected;
  switch (value.front()) {
    case '#': return false;
    case 'j':
    case 'J': rejected = "javascript:"; break;
    case 'm':
    case 'M': rejected = "mailto:"; break;
    case 't':
    case 'T': rejected = "tel:"; break;
    case 'd':
    case 'D': rejected = "data:"; break;
    default: return true;
  }
  return !startsWithIgnoringAsciiCase(value, rejected);
}

}  // namespace qm
