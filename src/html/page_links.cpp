#include "html/page_links.h"

#include "base/text.h"
#include "html/html_tokenizer.h"

namespace qm {
namespace {

bool startsWithIgnoringAsciiCase(std::string_view s, std::string_view lowerPrefix) {
  if (s.size() < lowerPrefix.size()) return false;
  for (std::size_t i = 0; i < lowerPrefix.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lowerPrefix[i]) return false;
  }
  return true;
}

// The attributes that hold links; the tokenizer hands over no others.
constexpr HtmlAttributeRead kLinkAttributes[] = {
    {"a", "href"},
    {"img", "src"},
    {"script", "src"},
    {"link", "href"},
};

}  // namespace

struct PageLinkExtractor::Impl final : HtmlTokenSink {
  PageLinks Links;
  HtmlTokenizer Tokenizer{*this};

  [[nodiscard]] std::span<const HtmlAttributeRead> AttributesRead() const override { return kLinkAttributes; }

  void StartTag(const HtmlTag& tag) override {
    // Each of the tags has one link attribute, so a tag with an attribute has exactly that one.
    if (tag.Attributes.empty()) return;
    const std::string_view value = trimSpace(tag.Attributes.front().Value);
    if (!isUsableURL(value)) return;
    (tag.Name == "a" ? Links.Links : Links.ResourceLinks).emplace_back(value);
  }
};

PageLinkExtractor::PageLinkExtractor() : impl_(std::make_unique<Impl>()) {}
PageLinkExtractor::~PageLinkExtractor() = default;

void PageLinkExtractor::Feed(std::string_view chunk) { impl_->Tokenizer.Feed(chunk); }

PageLinks PageLinkExtractor::Finish() {
  impl_->Tokenizer.Finish();
  return std::move(impl_->Links);
}

PageLinks extractPageLinks(std::string_view body) {
  PageLinkExtractor extractor;
  extractor.Feed(body);
  return extractor.Finish();
}

bool isUsableURL(std::string_view value) {
  if (value.empty()) return false;
  for (std::string_view rejected : {"#", "javascript:", "mailto:", "tel:", "data:"}) {
    if (startsWithIgnoringAsciiCase(value, rejected)) return false;
  }
  return true;
}

}  // namespace qm
