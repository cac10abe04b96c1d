#include <idn2.h>

#include <cstdlib>
#include <memory>

#include "normalizer/idna.h"

namespace qm {

std::optional<std::string> idnaToAscii(std::string_view utf8Host) {
  std::string input(utf8Host);
  char* output = nullptr;
  // Non-transitional processing with the compatibility mapping, as browsers do.
  int status = idn2_to_ascii_8z(input.c_str(), &output, IDN2_NFC_INPUT | IDN2_NONTRANSITIONAL);
  std::unique_ptr<char, decltype(&idn2_free)> owned(output, &idn2_free);
  if (status != IDN2_OK || output == nullptr) return std::nullopt;
  return std::string(output);
}

}  // namespace qm
