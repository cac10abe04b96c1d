#pragma once

#include <span>

namespace qm {

// Fills `out` from the operating system's cryptographic random source. A
// failing source leaves nothing safe to hand out, so the program ends with a
// message; a working system never gets there.
void fillRandomBytes(std::span<unsigned char> out);

}  // namespace qm
