#include "site/xml_prefixes.h"

#include <set>
#include <unordered_set>

namespace qm {
namespace {

bool isNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
         c == '.' || c == ':' || static_cast<unsigned char>(c) >= 0x80;
}

// The prefixes of the element and attribute names in the document's tags that
// no "xmlns:" attribute anywhere declares, in one pass over the document.
std::set<std::string> undeclaredPrefixes(std::string_view bytes) {
  constexpr std::string_view kDeclaration = "xmlns:";
  std::unordered_set<std::string_view> used;
  std::unordered_set<std::string_view> declared;
  size_t at = 0;
  while ((at = bytes.find('<', at)) != std::string_view::npos) {
    size_t end = bytes.find('>', at);
    if (end == std::string_view::npos) break;
    std::string_view tag = bytes.substr(at + 1, end - at - 1);
    at = end;
    if (tag.empty() || tag[0] == '!' || tag[0] == '?') continue;
    if (tag[0] == '/') tag.remove_prefix(1);
    // Every name in the tag: the element's, then the attributes' (values skipped).
    for (size_t i = 0; i < tag.size();) {
      if (tag[i] == '"' || tag[i] == '\'') {
        size_t close = tag.find(tag[i], i + 1);
        i = close == std::string_view::npos ? tag.size() : close + 1;
        continue;
      }
      size_t start = i;
      while (i < tag.size() && isNameCharacter(tag[i])) ++i;
      if (i == start) {
        ++i;
        continue;
      }
      std::string_view name = tag.substr(start, i - start);
      if (name.starts_with(kDeclaration)) declared.insert(name.substr(kDeclaration.size()));
      size_t colon = name.find(':');
      if (colon != std::string_view::npos && colon > 0) used.insert(name.substr(0, colon));
    }
  }
  std::set<std::string> undeclared;
  for (std::string_view prefix : used) {
    if (prefix != "xml" && prefix != "xmlns" && !declared.contains(prefix)) undeclared.emplace(prefix);
  }
  return undeclared;
}

// The document with a namespace of its own declared on the root element for
// each prefix in `prefixes`; nothing when it has no root tag.
std::optional<std::string> declaringPrefixes(std::string_view bytes, const std::set<std::string>& prefixes) {
  size_t at = 0;
  while ((at = bytes.find('<', at)) != std::string_view::npos) {
    if (bytes.substr(at).starts_with("<?")) {
      at = bytes.find("?>", at);
    } else if (bytes.substr(at).starts_with("<!--")) {
      at = bytes.find("-->", at);
    } else if (bytes.substr(at).starts_with("<!")) {
      ++at;
    } else {
      break;
    }
    if (at == std::string_view::npos) break;
  }
  if (at == std::string_view::npos) return std::nullopt;
  size_t nameEnd = at + 1;
  while (nameEnd < bytes.size() && isNameCharacter(bytes[nameEnd])) ++nameEnd;
  std::string declared(bytes.substr(0, nameEnd));
  for (const std::string& prefix : prefixes) {
    declared.append(" xmlns:").append(prefix).append("=\"urn:undeclared:").append(prefix).append("\"");
  }
  declared += bytes.substr(nameEnd);
  return declared;
}

}  // namespace

std::optional<std::string> withUndeclaredPrefixesDeclared(std::string_view xml) {
  std::set<std::string> prefixes = undeclaredPrefixes(xml);
  if (prefixes.empty()) return std::nullopt;
  return declaringPrefixes(xml, prefixes);
}

}  // namespace qm
