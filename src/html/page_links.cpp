#include "html/page_links.h"

#include <array>

#include "html/html_tokenizer.h"

namespace qm {
namespace {

// The non-ASCII white space of Unicode, in UTF-8.
constexpr std::array<std::string_view, 19> kUnicodeSpaces = {
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80",                                    // U+0085 U+00A0 U+1680
    "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84",  // U+2000..
    "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89",
    "\xE2\x80\x8A",                                                                  // ..U+200A
    "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80",  // U+2028 U+2029 U+202F U+205F U+3000
};

bool isAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Length of the white space character at the start or end of s, 0 if none.
// Whole UTF-8 sequences are compared, so an invalid byte is never taken for space.
std::size_t spaceAt(std::string_view s, bool atEnd) {
  if (s.empty()) return 0;
  const char edge = atEnd ? s.back() : s.front();
  if (isAsciiSpace(edge)) return 1;
  if (static_cast<unsigned char>(edge) < 0x80) return 0;
  for (std::string_view space : kUnicodeSpaces) {
    if (atEnd ? s.ends_with(space) : s.starts_with(space)) return space.size();
  }
  return 0;
}

std::string_view trimUnicodeSpace(std::string_view s) {
  while (std::size_t n = spaceAt(s, false)) s.remove_prefix(n);
  while (std::size_t n = spaceAt(s, true)) s.remove_suffix(n);
  return s;
}

bool startsWithIgnoringAsciiCase(std::string_view s, std::string_view lowerPrefix) {
  if (s.size() < lowerPrefix.size()) return false;
  for (std::size_t i = 0; i < lowerPrefix.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lowerPrefix[i]) return false;
  }
  return true;
}

const HtmlAttribute* findAttribute(const HtmlTag& tag, std::string_view name) {
  // The tokenizer has already dropped repeated names, so the first is the only one.
  for (const HtmlAttribute& attribute : tag.attributes) {
    if (attribute.name == name) return &attribute;
  }
  return nullptr;
}

}  // namespace

struct PageLinkExtractor::Impl final : HtmlTokenSink {
  PageLinks links;
  HtmlTokenizer tokenizer{*this};

  void startTag(const HtmlTag& tag) override {
    std::vector<std::string>* list = nullptr;
    std::string_view attribute;
    if (tag.name == "a") {
      list = &links.Links;
      attribute = "href";
    } else if (tag.name == "img" || tag.name == "script") {
      list = &links.ResourceLinks;
      attribute = "src";
    } else if (tag.name == "link") {
      list = &links.ResourceLinks;
      attribute = "href";
    } else {
      return;
    }
    const HtmlAttribute* found = findAttribute(tag, attribute);
    if (found == nullptr) return;
    const std::string_view value = trimUnicodeSpace(found->value);
    if (isUsableURL(value)) list->emplace_back(value);
  }
};

PageLinkExtractor::PageLinkExtractor() : impl_(std::make_unique<Impl>()) {}
PageLinkExtractor::~PageLinkExtractor() = default;

void PageLinkExtractor::feed(std::string_view chunk) { impl_->tokenizer.feed(chunk); }

PageLinks PageLinkExtractor::finish() {
  impl_->tokenizer.finish();
  return std::move(impl_->links);
}

PageLinks extractPageLinks(std::string_view body) {
  PageLinkExtractor extractor;
  extractor.feed(body);
  return extractor.finish();
}

bool isUsableURL(std::string_view value) {
  if (value.empty()) return false;
  for (std::string_view rejected : {"#", "javascript:", "mailto:", "tel:", "data:"}) {
    if (startsWithIgnoringAsciiCase(value, rejected)) return false;
  }
  return true;
}

}  // namespace qm
