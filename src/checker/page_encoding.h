#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/text_encoding.h"

namespace qm {

// Finds the encoding a page is written in as browsers decide it: a UTF-8
// byte-order mark, else the Content-Type charset, else a <meta> declaration
// in the first 1024 bytes. Fed the body's chunks as they arrive.
class PageEncodingSniffer {
 public:
  explicit PageEncodingSniffer(std::string_view contentType);
  // Only the start of the body is looked at; later chunks cost nothing.
  void Feed(std::string_view chunk);
  // The encoding found, UTF-8 when none is declared (the bytes are then kept as they are).
  [[nodiscard]] TextEncoding Encoding();

 private:
  std::optional<TextEncoding> declared_;  // by the Content-Type header
  std::string start_;                     // the first bytes of the body
};

// The charset a <meta http-equiv="Content-Type"> content value names ("text/html; charset=shift_jis"), if any.
[[nodiscard]] std::optional<std::string_view> charsetInMetaContent(std::string_view content);

// A link as written on a page in `encoding`, in the form a browser requests it:
// the path and fragment as UTF-8, the query in the page's own bytes (only the
// query follows the page's encoding).
[[nodiscard]] std::string linkAsRequested(std::string_view link, TextEncoding encoding);

}  // namespace qm
