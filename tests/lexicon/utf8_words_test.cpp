#include "lexicon/utf8_words.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "grid/cp437.h"

namespace zv {
namespace {

// One character of a random word: mostly ASCII and the letters of two
// bytes that Catalan uses, now and then any other character of two, three
// or four bytes (which the fast ways hand to the general one).
std::string random_character(uint64_t& state) {
  state = state * 6364136223846793005ull + 1442695040888963407ull;
  const auto r = static_cast<uint32_t>(state >> 33);
  char32_t cp;
  switch (r % 16) {
    case 0:
      cp = 0x100 + r / 16 % 0x700;  // two bytes, beyond U+00FF
      break;
    case 1:
      cp = r / 16 % 8 == 0 ? 0x1F600 + r / 128 % 64 : 0x2000 + r / 16 % 0x400;  // four, three
      break;
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
      cp = 0x80 + r / 16 % 0x80;  // two bytes led by C2 or C3
      break;
    default:
      cp = 0x20 + r / 16 % 0x5F;
  }
  std::string s;
  append_utf8(s, cp);
  return s;
}

// Words of every length up to a few blocks, among them letters cut by a
// block's end (a lead at byte 15, 31 or 63), each converted both ways the
// loader has into a buffer with the room they ask for, against the
// general conversion; the bytes readable past a word are leads.
TEST(Utf8Words, EveryWayGivesTheGeneralConversion) {
  uint64_t state = 7;
  std::vector<std::string> words = {"", "a", "\xC3\xA7", "\xC2\xB7la"};
  for (int k = 0; k < 3000; ++k) {
    std::string w;
    const std::size_t length = static_cast<std::size_t>(k % 150);
    const bool plain = k % 7 == 0;  // ASCII and Catalan letters only
    while (w.size() < length) {
      std::string c = random_character(state);
      if (plain && (static_cast<unsigned char>(c[0]) > 0xC3 || c.size() > 2)) continue;
      w += c;
    }
    words.push_back(w);
  }
  for (const std::size_t cut : {15u, 31u, 63u}) {
    std::string w(cut, 'x');
    words.push_back(w + "\xC3\xA8" + "ab");
    words.push_back(std::string(cut - 1, 'y') + "\xC3\xA8" + "\xC3\xA0" + w);
  }
  for (const std::string& word : words) {
    const std::string expected = utf8_to_cp437(word);
    std::string in = word + std::string(32, '\xC3');  // readable bytes past the word
    const std::string_view w(in.data(), word.size());
    std::string out(word.size() + 32, '\0');
    EXPECT_EQ(std::string(out.data(), utf8_word_to_cp437(w, out.data())), expected) << word;
    EXPECT_EQ(std::string(out.data(),
                          utf8_word_to_cp437_in_blocks(w, in.size(), out.data(), two_byte_table())),
              expected)
        << word;
  }
}

}  // namespace
}  // namespace zv
