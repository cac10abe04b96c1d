/*
 * Makes a version-4 UUID from 16 random bytes, fixing the version and variant bits and writing
 * each byte as two lower-case hex digits.
 */
#include "base/uuid.h"

#include <array>

#include "base/random_bytes.h"

namespace qm {

std::string newUuid() {
  std::array<unsigned char, 16> raw;
  fillRandomBytes(raw);
  raw[6] = static_cast<unsigned char>((raw[6] & 0x0F) | 0x40);  // version 4: random
  raw[8] = static_cast<unsigned char>((raw[8] & 0x3F) | 0x80);  // the variant of RFC 4122
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(36);
  for (size_t i = 0; i < raw.size(); ++i) {
    // Dashes before bytes 4, 6, 8 and 10 give groups of 8, 4, 4, 4 and 12 digits.
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += kHex[raw[i] >> 4];
    text += kHex[raw[i] & 0x0F];
  }
  return text;
}

}  // namespace qm
