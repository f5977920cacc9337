/*
 * Builds the pair table once, on first use, and converts words with it a character at a time.
 */
#include "lexicon/utf8_words.h"

#include "grid/cp437.h"

namespace zv {

const pair_letters& pair_letter_table() {
  static const pair_letters table = [] {
    // The source index is the code point, the new one the bytes in memory order: C3 A9 (U+00E9)
    // goes from letters[0xE9] to t[0x2903].
    const auto& letters = two_byte_table();
    pair_letters t{};
    for (unsigned lead = 0; lead < 0x20; ++lead)
      for (unsigned continuation = 0; continuation < 0x40; ++continuation)
        t[continuation << 8 | lead] = letters[lead << 6 | continuation];
    return t;
  }();
  return table;
}

std::size_t utf8_pairs_to_cp437_bytewise(std::string_view word, char* out,
                                         const pair_letters& letters) {
  const auto* in = reinterpret_cast<const unsigned char*>(word.data());
  const std::size_t n = word.size();
  std::size_t o = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned lead = in[i];
    if (lead < 0x80) {
      out[o++] = static_cast<char>(lead);
      continue;
    }
    // A lead at the word's end is refused before in[i + 1] is read.
    if (lead < 0xC2 || lead > 0xDF || i + 1 == n || (in[i + 1] & 0xC0u) != 0x80) return not_pairs;
    out[o++] = static_cast<char>(letters[(in[i + 1] & 0x3Fu) << 8 | (lead & 0x1Fu)]);
    ++i;
  }
  return o;
}

}  // namespace zv
