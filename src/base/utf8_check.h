#pragma once
// Decides, piece by piece, what looks_like_utf8 decides for a whole text:
// valid UTF-8 holding at least one multi-byte sequence. Lets a large file
// be classified without holding it in memory.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zv {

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
