/*
 * Percent-encodes the listed ASCII characters of a URL and copies every other byte unchanged.
 */
#include "checker/url_parts.h"

namespace qm {

std::string escapeLooseCharacters(std::string_view url) {
  static constexpr std::string_view kLoose = " \"<>\\^`{|}";
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(url.size());
  for (char c : url) {
    if (kLoose.find(c) == std::string_view::npos) {
      out.push_back(c);
      continue;
    }
    auto byte = static_cast<unsigned char>(c);
    // A blank becomes "%20" and '|' becomes "%7C".
    out += {'%', kHex[byte >> 4], kHex[byte & 0x0F]};
  }
  return out;
}

}  // namespace qm
