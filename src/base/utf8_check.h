#pragma once
// Decides, piece by piece, what looks_like_utf8 decides for a whole text:
// valid UTF-8 holding at least one multi-byte sequence. Lets a large file
// be classified without holding it in memory.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zv {

// How many of the eight bytes of `word` (little-endian: the first in the
// low byte), which start at a character's start, hold only whole
// characters of one byte or valid ones of two: 8, or 7 when the eighth is
// the lead of a pair that the bytes after them end; 0 when anything else
// stands there (a longer sequence, a stray continuation byte, an overlong
// C0 or C1 lead), for the caller to read byte by byte. The checks and
// conversions of text of accented letters go eight bytes at a time on it.
inline std::size_t ascii_or_two_byte_run(uint64_t word) {
  constexpr uint64_t highs = 0x8080808080808080ull;
  const uint64_t high = word & highs;
  if (high == 0) return 8;
  // Shifted left by one and two, each byte's bits 6 and 5 stand at its bit
  // 7: a lead has bit 6 set, a lead of two bytes bit 5 clear.
  const uint64_t lead = high & (word << 1);
  const uint64_t continuation = high & ~(word << 1);
  const uint64_t two = lead & ~(word << 2);
  // C0 and C1 (1100000x) would write a character of one byte in two.
  const uint64_t payload = word & 0x1E1E1E1E1E1E1E1Eull;
  const uint64_t wide = (payload + 0x7F7F7F7F7F7F7F7Full) & highs;  // payload not zero
  if (lead != two || (two & ~wide) != 0 || (two << 8) != continuation) return 0;
  return (two >> 56) != 0 ? 7 : 8;
}

class utf8_check {
 public:
  void feed(std::string_view bytes);
  // True while everything fed so far can still start valid UTF-8.
  bool still_valid() const { return valid_; }
  // Whether what was fed ends between characters, not inside one.
  bool complete() const { return pending_ == 0; }
  // Whether a complete multi-byte sequence has been seen.
  bool multi_byte() const { return multi_byte_; }
  // The verdict once the whole text has been fed.
  bool looks_like_utf8() const { return valid_ && pending_ == 0 && multi_byte_; }

 private:
  bool valid_ = true;
  bool multi_byte_ = false;
  int pending_ = 0;  // continuation bytes still due
  char32_t code_ = 0;
  char32_t min_ = 0;  // the smallest code point this sequence length may hold
};

}  // namespace zv
