#include "base/utf8_check.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zv {
namespace {

#if defined(__SSE2__)
// Sixteen bytes at a time in vector registers (every x86-64 processor has
// SSE2) while they hold ASCII and valid letters of two bytes: the bytes
// from `i` on that are checked, with `multi_byte` set when a pair is seen.
// A pair may span two blocks; the step is always sixteen, so that the next
// load never waits for this block's verdict. Where a block holds anything
// else, or at the end, the caller reads on byte by byte from the last
// whole character.
std::size_t checked_in_blocks(const unsigned char* in, std::size_t i, std::size_t n,
                              bool& multi_byte) {
  const auto mask = [](__m128i v) { return static_cast<unsigned>(_mm_movemask_epi8(v)); };
  const __m128i lead_above = _mm_set1_epi8(static_cast<char>(0xBF));
  const __m128i longer_above = _mm_set1_epi8(static_cast<char>(0xDF));
  const __m128i even = _mm_set1_epi8(static_cast<char>(0xFE)),
                c0 = _mm_set1_epi8(static_cast<char>(0xC0));
  unsigned carry = 0, pairs = 0;  // carry: a lead at the last byte of the block before
  for (; i + 16 <= n; i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    const unsigned high = mask(x);
    // As signed bytes, C0 to FF are -64 to -1, E0 to FF -32 to -1; C0 and
    // C1 would write a character of one byte in two.
    const unsigned lead = mask(_mm_cmpgt_epi8(x, lead_above)) & high;
    const unsigned longer = mask(_mm_cmpgt_epi8(x, longer_above)) & high;
    const unsigned overlong = mask(_mm_cmpeq_epi8(_mm_and_si128(x, even), c0));
    if ((longer | overlong) != 0 || (high & ~lead) != (((lead << 1) | carry) & 0xFFFFu)) break;
    pairs |= (lead & 0x7FFFu) | carry;
    carry = lead >> 15;
  }
  multi_byte = multi_byte || pairs != 0;
  return carry != 0 ? i - 1 : i;
}
#endif

}  // namespace

// The state in locals for the loop, written back at the end: the bytes
// fed are chars, which may alias the members, so the compiler would
// otherwise store them at every byte.
void utf8_check::feed(std::string_view bytes) {
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  bool valid = valid_, multi_byte = multi_byte_;
  int pending = pending_;
  char32_t code = code_, min = min_;
  std::size_t i = 0;
  while (valid && i < n) {
    if (pending == 0) {
      // Plain ASCII and letters of two bytes are the common case: sixteen
      // or eight bytes at a time while they hold nothing else.
#if defined(__SSE2__)
      i = checked_in_blocks(in, i, n, multi_byte);
#endif
      while (i + 8 <= n) {
        uint64_t word;
        std::memcpy(&word, in + i, 8);
        const std::size_t step = ascii_or_two_byte_run(word);
        if (step == 0) break;
        multi_byte = multi_byte || (word & 0x8080808080808080ull) != 0;
        i += step;
      }
      if (i == n) break;
      const unsigned char lead = in[i++];
      if (lead < 0x80) continue;
      // The usual letter beyond ASCII, two bytes whole in this piece: C2 to
      // DF (C0 and C1 would be overlong) and a continuation byte.
      if (lead >= 0xC2 && lead <= 0xDF && i < n && (in[i] & 0xC0) == 0x80) {
        ++i;
        multi_byte = true;
        continue;
      }
      if ((lead & 0xE0) == 0xC0) {
        pending = 1, code = lead & 0x1Fu, min = 0x80;
      } else if ((lead & 0xF0) == 0xE0) {
        pending = 2, code = lead & 0x0Fu, min = 0x800;
      } else if ((lead & 0xF8) == 0xF0) {
        pending = 3, code = lead & 0x07u, min = 0x10000;
      } else {
        valid = false;
      }
      continue;
    }
    const unsigned char next = in[i++];
    if ((next & 0xC0) != 0x80) {
      valid = false;
      break;
    }
    code = (code << 6) | (next & 0x3Fu);
    if (--pending == 0) {
      if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) valid = false;
      multi_byte = true;
    }
  }
  valid_ = valid;
  multi_byte_ = multi_byte;
  pending_ = pending;
  code_ = code;
  min_ = min;
}

}  // namespace zv
