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

const HtmlAttribute* findAttribute(const HtmlTag& tag, std::string_view name) {
  // The tokenizer has already dropped repeated names, so the first is the only one.
  for (const HtmlAttribute& attribute : tag.Attributes) {
    if (attribute.Name == name) return &attribute;
  }
  return nullptr;
}

}  // namespace

struct PageLinkExtractor::Impl final : HtmlTokenSink {
  PageLinks Links;
  HtmlTokenizer Tokenizer{*this};

  void StartTag(const HtmlTag& tag) override {
    std::vector<std::string>* list = nullptr;
    std::string_view attribute;
    if (tag.Name == "a") {
      list = &Links.Links;
      attribute = "href";
    } else if (tag.Name == "img" || tag.Name == "script") {
      list = &Links.ResourceLinks;
      attribute = "src";
    } else if (tag.Name == "link") {
      list = &Links.ResourceLinks;
      attribute = "href";
    } else {
      return;
    }
    const HtmlAttribute* found = findAttribute(tag, attribute);
    if (found == nullptr) return;
    const std::string_view value = trimSpace(found->Value);
    if (isUsableURL(value)) list->emplace_back(value);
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
