#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "site/sitemap_reader.h"

namespace qm {

// Builds a SitemapDocument from the events of an XML parser (libxml2 in
// sitemap_xml_posix.cpp, XmlLite in sitemap_xml_windows.cpp): elements by
// local name, the text of each entry's "loc" child.
class SitemapBuilder {
 public:
  void StartElement(std::string_view localName);
  void EndElement();
  void Characters(std::string_view text);
  // Keeps the first reason only.
  void Fail(std::string message);

  [[nodiscard]] bool Failed() const { return failure_.has_value(); }
  // The document, or why it is no sitemap.
  [[nodiscard]] Result<SitemapDocument> Take();

 private:
  SitemapDocument document_;
  std::string entryName_;  // "url" or "sitemap", once the root is known
  int depth_ = 0;
  bool inEntry_ = false;
  bool inLoc_ = false;
  std::string entryLoc_;
  std::string text_;
  std::optional<std::string> failure_;
};

}  // namespace qm
