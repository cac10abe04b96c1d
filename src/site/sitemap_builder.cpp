#include "site/sitemap_builder.h"

#include "base/text.h"

namespace qm {

void SitemapBuilder::StartElement(std::string_view localName) {
  ++depth_;
  if (depth_ == 1) {
    if (localName == "sitemapindex") {
      document_.IsIndex = true;
      entryName_ = "sitemap";
    } else if (localName == "urlset") {
      entryName_ = "url";
    } else {
      Fail("unexpected root element <" + std::string(localName) + ">, expected <urlset> or <sitemapindex>");
    }
  } else if (depth_ == 2 && localName == entryName_) {
    inEntry_ = true;
    entryLoc_.clear();
  } else if (depth_ == 3 && inEntry_ && localName == "loc") {
    // A repeated "loc" replaces the earlier one.
    inLoc_ = true;
    text_.clear();
  }
}

void SitemapBuilder::EndElement() {
  if (depth_ == 3 && inLoc_) {
    // Addresses are often written on lines of their own; the blanks around them are not part of them.
    entryLoc_ = trimSpace(text_);
    inLoc_ = false;
  } else if (depth_ == 2 && inEntry_) {
    document_.Locs.push_back(entryLoc_);
    inEntry_ = false;
  }
  --depth_;
}

// Only the loc element's own text counts, not that of elements inside it.
void SitemapBuilder::Characters(std::string_view text) {
  if (inLoc_ && depth_ == 3) text_.append(text);
}

void SitemapBuilder::Fail(std::string message) {
  if (!failure_) failure_ = std::move(message);
}

Result<SitemapDocument> SitemapBuilder::Take() {
  if (failure_) return std::unexpected(Error(*failure_));
  return std::move(document_);
}

}  // namespace qm
