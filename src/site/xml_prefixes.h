#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qm {

// For XML parsers that insist on namespace declarations (XmlLite): the
// document with a namespace of its own declared on the root element for each
// prefix that its tags use but no "xmlns:" attribute declares anywhere;
// nothing when there is no such prefix or no root tag to declare them on.
// Takes time in proportion to the document, however many prefixes it uses.
[[nodiscard]] std::optional<std::string> withUndeclaredPrefixesDeclared(std::string_view xml);

}  // namespace qm
