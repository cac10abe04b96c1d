#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace qm {

// One named character reference of HTML: "amp;" -> "&". Names carry no leading
// '&'; some legacy names also exist without the trailing ';'.
struct HtmlEntity {
  std::string_view Name;
  std::string_view Value;  // UTF-8, one or two code points
};

// Every named character reference, sorted by name in byte order, so that the
// names sharing a prefix form one contiguous range.
[[nodiscard]] std::span<const HtmlEntity> htmlEntities();

// The longest name, which bounds how far a reference can look ahead.
inline constexpr std::size_t kLongestHtmlEntityName = 32;

}  // namespace qm
