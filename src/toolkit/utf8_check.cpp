#include "toolkit/utf8_check.h"

#include <cstdint>
#include <cstring>

namespace zv {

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
      // Plain ASCII and letters of two bytes are the common case: eight
      // bytes at a time while they hold nothing else.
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
