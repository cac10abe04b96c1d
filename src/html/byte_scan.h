#pragma once

// Byte searches for the tokenizer. With SSE2 (every x86-64 processor) they
// look at 16 bytes at a time; elsewhere the same results come byte by byte.
// This header is the only place that picks between the two.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qm::html_scan {

constexpr bool isTagSpace(unsigned char c) { return c == '\t' || c == '\n' || c == '\f' || c == ' '; }
constexpr char toAsciiLower(unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c); }

// Whether two names are equal. Tag and attribute names are a few letters
// long, for which this loop beats a call to memcmp.
constexpr bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// Whether `name`, in any ASCII case, equals `lower`, a lower-case name.
constexpr bool sameNameIgnoringCase(std::string_view lower, std::string_view name) {
  if (lower.size() != name.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (toAsciiLower(static_cast<unsigned char>(name[i])) != lower[i]) return false;
  }
  return true;
}

// A set of bytes that end a run of ordinary characters in some state.
template <char... Members>
class ByteSet {
 public:
  [[nodiscard]] static constexpr bool Contains(char c) { return kTable[static_cast<unsigned char>(c)]; }

  // A bit for each of the 64 bytes at p that is in the set.
  [[nodiscard]] static std::uint64_t BitsIn64(const char* p) {
    std::uint64_t bits = 0;
    for (int lane = 0; lane < 4; ++lane) bits |= std::uint64_t{hitsIn(p + 16 * lane)} << (16 * lane);
    return bits;
  }

  // The first byte in [p, end) that is in the set, or end.
  [[nodiscard]] const char* Find(const char* p, const char* const end) const {
#if defined(__SSE2__)
    if constexpr (kControls < 2) {
      // 32 bytes a step: one branch covers most runs of text or of a value.
      for (; end - p >= 32; p += 32) {
        const unsigned mask = hitsIn(p) | (hitsIn(p + 16) << 16);
        if (mask != 0) return p + std::countr_zero(mask);
      }
    }
    for (; end - p >= 16; p += 16) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      __m128i hits = _mm_setzero_si128();
      if constexpr (kControls >= 2) {
        // White space and NUL at once as every byte up to ' '; the few other such bytes are passed over below.
        hits = _mm_cmpeq_epi8(_mm_min_epu8(block, _mm_set1_epi8(' ')), block);
        ((hits = isControl(Members) ? hits : _mm_or_si128(hits, _mm_cmpeq_epi8(block, _mm_set1_epi8(Members)))), ...);
      } else {
        ((hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, _mm_set1_epi8(Members)))), ...);
      }
      auto mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
      if constexpr (kControls < 2) {
        if (mask != 0) return p + std::countr_zero(mask);
      } else {
        for (; mask != 0; mask &= mask - 1) {
          const char* hit = p + std::countr_zero(mask);
          if (kTable[static_cast<unsigned char>(*hit)]) return hit;
        }
      }
    }
#endif
    while (p != end && !kTable[static_cast<unsigned char>(*p)]) ++p;
    return p;
  }

 private:
  // A bit for each of the 16 bytes at p that is in the set, each member compared on its own.
  static unsigned hitsIn(const char* p) {
#if defined(__SSE2__)
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i hits = _mm_setzero_si128();
    ((hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, _mm_set1_epi8(Members)))), ...);
    return static_cast<unsigned>(_mm_movemask_epi8(hits));
#else
    unsigned hits = 0;
    for (int i = 0; i < 16; ++i) hits |= static_cast<unsigned>(kTable[static_cast<unsigned char>(p[i])]) << i;
    return hits;
#endif
  }
  static constexpr bool isControl(char c) { return static_cast<unsigned char>(c) <= ' '; }
  static constexpr int kControls = (0 + ... + (isControl(Members) ? 1 : 0));
  static constexpr std::array<bool, 256> kTable = [] {
    std::array<bool, 256> table{};
    ((table[static_cast<unsigned char>(Members)] = true), ...);
    return table;
  }();
};

// Where the bytes that shape a tag lie among the 16 from its name's first
// letter on: bit i of a mask is set when byte i is such a byte.
struct TagStart {
  unsigned NameEnds = 0;  // white space, '/', '>', and every other byte up to ' ' (NUL among them)
  unsigned Closes = 0;    // '>'
  unsigned Values = 0;    // '=' and quotes: where attribute values come in
  unsigned Opens = 0;     // '<'

  // Where the name that starts at the first byte ends: 16 when it runs past them.
  [[nodiscard]] int NameLength() const { return std::countr_zero(NameEnds | 0x10000u); }
  // The bit of the first '>' when no attribute value comes before it, so that
  // it closes the tag; 0 otherwise.
  [[nodiscard]] unsigned PlainClose() const {
    const unsigned first = Closes & -Closes;
    return (Values & (first - 1)) == 0 ? first : 0;
  }
  // The '<'s from the bit `close` on.
  [[nodiscard]] unsigned OpensAfter(unsigned close) const { return Opens & ~(close - 1); }
};

// The TagStart of the 16 bytes at p.
inline TagStart tagStart(const char* p) {
  TagStart shape;
#if defined(__SSE2__)
  const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const auto is = [&block](char c) { return _mm_cmpeq_epi8(block, _mm_set1_epi8(c)); };
  const auto bits = [](__m128i hits) { return static_cast<unsigned>(_mm_movemask_epi8(hits)); };
  const __m128i closes = is('>');
  const __m128i controls = _mm_cmpeq_epi8(_mm_min_epu8(block, _mm_set1_epi8(' ')), block);
  shape.NameEnds = bits(_mm_or_si128(_mm_or_si128(controls, is('/')), closes));
  shape.Closes = bits(closes);
  shape.Values = bits(_mm_or_si128(is('='), _mm_or_si128(is('"'), is('\''))));
  shape.Opens = bits(is('<'));
#else
  for (int i = 0; i < 16; ++i) {
    const auto c = static_cast<unsigned char>(p[i]);
    const unsigned bit = 1u << i;
    if (c <= ' ' || c == '/' || c == '>') shape.NameEnds |= bit;
    if (c == '>') shape.Closes |= bit;
    if (c == '=' || c == '"' || c == '\'') shape.Values |= bit;
    if (c == '<') shape.Opens |= bit;
  }
#endif
  return shape;
}

// The TagStart of the 16 bytes at p, copied to `lowered` with ASCII upper case lowered.
inline TagStart lowerTagStart(const char* p, char* lowered) {
#if defined(__SSE2__)
  const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  // 'A'..'Z' moved to the bottom of the signed range, where a signed compare finds them.
  const __m128i shifted = _mm_add_epi8(block, _mm_set1_epi8(static_cast<char>(0x80 - 'A')));
  const __m128i upper = _mm_cmplt_epi8(shifted, _mm_set1_epi8(static_cast<char>(0x80 + 26)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(lowered), _mm_or_si128(block, _mm_and_si128(upper, _mm_set1_epi8(0x20))));
#else
  for (int i = 0; i < 16; ++i) lowered[i] = toAsciiLower(static_cast<unsigned char>(p[i]));
#endif
  return tagStart(p);
}

}  // namespace qm::html_scan
