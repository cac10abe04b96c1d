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
  Impl(size_t maxLinks, size_t maxResourceLinks) : MaxLinks(maxLinks), MaxResourceLinks(maxResourceLinks) {}

  const size_t MaxLinks;
  const size_t MaxResourceLinks;
  PageLinks Links;
  HtmlTokenizer Tokenizer{*this};

  [[nodiscard]] bool Full() const {
    return Links.Links.size() >= MaxLinks && Links.ResourceLinks.size() >= MaxResourceLinks;
  }

  [[nodiscard]] std::span<const HtmlAttributeRead> AttributesRead() const override { return kLinkAttributes; }

  void StartTag(const HtmlTag& tag) override {
    // Each of the tags has one link attribute, so a tag with an attribute has exactly that one.
    if (tag.Attributes.empty()) return;
    const std::string_view value = trimSpace(tag.Attributes.front().Value);
    if (!isUsableURL(value)) return;
    const bool pageLink = tag.Name == "a";
    std::vector<std::string>& list = pageLink ? Links.Links : Links.ResourceLinks;
    if (list.size() < (pageLink ? MaxLinks : MaxResourceLinks)) list.emplace_back(value);
  }
};

PageLinkExtractor::PageLinkExtractor(size_t maxLinks, size_t maxResourceLinks)
    : impl_(std::make_unique<Impl>(maxLinks, maxResourceLinks)) {}
PageLinkExtractor::~PageLinkExtractor() = default;

void PageLinkExtractor::Feed(std::string_view chunk) { impl_->Tokenizer.Feed(chunk); }

bool PageLinkExtractor::Full() const { return impl_->Full(); }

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
