#include "base/utf8_check.h"

#include <cstring>

namespace zv {

void utf8_check::feed(std::string_view bytes) {
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (valid_ && i < n) {
    if (pending_ == 0) {
      // Plain ASCII runs are the common case; skip them eight at a time.
      while (i + 8 <= n) {
        uint64_t word;
        std::memcpy(&word, bytes.data() + i, 8);
        if (word & 0x8080808080808080ull) break;
        i += 8;
      }
      if (i == n) break;
      const auto lead = static_cast<unsigned char>(bytes[i++]);
      if (lead < 0x80) continue;
      if ((lead & 0xE0) == 0xC0) {
        pending_ = 1, code_ = lead & 0x1Fu, min_ = 0x80;
      } else if ((lead & 0xF0) == 0xE0) {
        pending_ = 2, code_ = lead & 0x0Fu, min_ = 0x800;
      } else if ((lead & 0xF8) == 0xF0) {
        pending_ = 3, code_ = lead & 0x07u, min_ = 0x10000;
      } else {
        valid_ = false;
      }
      continue;
    }
    const auto next = static_cast<unsigned char>(bytes[i++]);
    if ((next & 0xC0) != 0x80) {
      valid_ = false;
      break;
    }
    code_ = (code_ << 6) | (next & 0x3Fu);
    if (--pending_ == 0) {
      if (code_ < min_ || code_ > 0x10FFFF || (code_ >= 0xD800 && code_ <= 0xDFFF)) valid_ = false;
      multi_byte_ = true;
    }
  }
}

}  // namespace zv
