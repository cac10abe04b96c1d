#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qm {

// The encodings a page may declare that this program reads: UTF-8 and the
// legacy ones that keep ASCII bytes as they are (so '/', '?' and '#' in a link
// are what they seem), the Japanese ones first.
enum class TextEncoding { UTF8, ShiftJIS, EUCJP, Windows1252, GB18030, Big5, EUCKR };

// What a charset label (as in Content-Type or <meta charset>, any case, blanks
// around it ignored) names, as browsers read labels; nullopt for other labels.
[[nodiscard]] std::optional<TextEncoding> encodingForLabel(std::string_view label);

// The text in UTF-8; a byte sequence the encoding does not define becomes a
// replacement character, as browsers decode. UTF-8 text is returned as it is.
// The system's converter: iconv on POSIX, MultiByteToWideChar on Windows.
[[nodiscard]] std::string decodeToUtf8(std::string_view bytes, TextEncoding encoding);

}  // namespace qm
