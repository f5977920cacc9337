// UTF-8 and code page 437, as the program meets them in files and on the
// terminal. For any bytes:
// - validity agrees with a decoder written here from the table of
//   well-formed UTF-8 byte sequences, and with utf8_check fed the bytes in
//   pieces cut anywhere;
// - the conversion to code page 437 gives one byte per character (per
//   invalid byte) and keeps ASCII as it is;
// - the bytes taken as code page 437 come back unchanged through UTF-8,
//   with or without the pictures of the control bytes (0x00 shows as a
//   blank, and comes back as one);
// - a text file is converted exactly when it looks like UTF-8.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8_check.h"
#include "fuzz_input.h"
#include "grid/cp437.h"

namespace {

using zv::fuzzing::check;
using zv::fuzzing::fuzz_input;

// The length of the well-formed sequence at bytes[i], 0 for none.
std::size_t well_formed_at(std::string_view bytes, std::size_t i) {
  const auto at = [&](std::size_t k) -> int {
    return i + k < bytes.size() ? static_cast<uint8_t>(bytes[i + k]) : -1;
  };
  const auto in = [&](std::size_t k, int low, int high) { return at(k) >= low && at(k) <= high; };
  const int b = at(0);
  if (b <= 0x7F) return 1;
  if (b >= 0xC2 && b <= 0xDF) return in(1, 0x80, 0xBF) ? 2 : 0;
  if (b == 0xE0) return in(1, 0xA0, 0xBF) && in(2, 0x80, 0xBF) ? 3 : 0;
  if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF)
    return in(1, 0x80, 0xBF) && in(2, 0x80, 0xBF) ? 3 : 0;
  if (b == 0xED) return in(1, 0x80, 0x9F) && in(2, 0x80, 0xBF) ? 3 : 0;
  if (b == 0xF0) return in(1, 0x90, 0xBF) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
  if (b >= 0xF1 && b <= 0xF3)
    return in(1, 0x80, 0xBF) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
  if (b == 0xF4) return in(1, 0x80, 0x8F) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
  return 0;
}

void check_validity(std::string_view bytes, fuzz_input& cuts) {
  bool valid = true, multi_byte = false;
  std::size_t characters = 0;
  for (std::size_t i = 0; i < bytes.size(); ++characters) {
    const std::size_t length = well_formed_at(bytes, i);
    char32_t cp = 0;
    check(zv::decode_utf8(bytes, i, cp) == length);
    valid = valid && length > 0;
    multi_byte = multi_byte || length > 1;
    i += length == 0 ? 1 : length;
  }
  const bool looks = valid && multi_byte;
  check(zv::looks_like_utf8(bytes) == looks);

  zv::utf8_check pieces;
  std::size_t from = 0;
  while (from < bytes.size()) {
    const std::size_t length = std::min<std::size_t>(cuts.below(12), bytes.size() - from);
    pieces.feed(bytes.substr(from, length));
    from += length;
    if (cuts.empty()) {
      pieces.feed(bytes.substr(from));
      from = bytes.size();
    }
  }
  check(pieces.looks_like_utf8() == looks);

  const std::string cp437 = zv::utf8_to_cp437(bytes);
  check(cp437.size() == characters);
  if (!multi_byte) check(!valid || cp437 == bytes);

  const std::string file = zv::decode_text_file(bytes);
  if (!looks) {
    check(file == bytes);
  } else {
    std::string_view body = bytes;
    if (body.starts_with(zv::utf8_byte_order_mark))
      body.remove_prefix(zv::utf8_byte_order_mark.size());
    check(file == zv::utf8_to_cp437(body));
  }
}

void check_round_trip(std::string_view cp437) {
  for (const bool pictures : {false, true}) {
    const std::string utf8 = zv::cp437_to_utf8(cp437, pictures);
    std::string back(cp437);
    if (pictures)
      for (char& c : back)
        if (c == '\0') c = ' ';
    check(zv::utf8_to_cp437(utf8) == back);
    std::size_t i = 0;
    for (const char c : cp437) {
      char32_t cp = 0;
      const std::size_t length = zv::decode_utf8(utf8, i, cp);
      check(length > 0);
      const auto b = static_cast<uint8_t>(c);
      check(cp == (!pictures && (b < 0x20 || b == 0x7F) ? b : zv::cp437_to_unicode(b)));
      check(zv::unicode_to_cp437(cp, 0) == (pictures && b == 0 ? ' ' : b));
      i += length;
    }
    check(i == utf8.size());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  fuzz_input cuts(data, size);
  check_validity(bytes, cuts);
  check_round_trip(bytes);
  return 0;
}
