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

// Whether `word` is ASCII and valid characters of two bytes only, read
// with the general decoder.
bool ascii_and_pairs(std::string_view word) {
  for (std::size_t i = 0; i < word.size();) {
    char32_t cp;
    const std::size_t length =
        static_cast<unsigned char>(word[i]) < 0x80 ? 1 : decode_utf8(word, i, cp);
    if (length == 0 || length > 2) return false;
    i += length;
  }
  return true;
}

// `word` through the loader's conversions that check as they go, into a
// buffer with the room they ask for and with bytes readable past the word
// (leads, which would pair with nothing): each must give the general
// conversion when the word is ASCII and pairs, and refuse it otherwise.
void expect_pairs_conversions(const std::string& word) {
  const bool pairs = ascii_and_pairs(word);
  const std::string expected = utf8_to_cp437(word);
  std::string in = word + std::string(32, '\xC3');
  const std::string_view w(in.data(), word.size());
  std::string out(word.size() + 32, '\0');
  const pair_letters& letters = pair_letter_table();
  for (const bool blocks : {false, true}) {
    const std::size_t length = blocks ? utf8_pairs_to_cp437(w, in.size(), out.data(), letters)
                                      : utf8_pairs_to_cp437_bytewise(w, out.data(), letters);
    if (pairs)
      EXPECT_EQ(length == not_pairs ? "(refused)" : std::string(out.data(), length), expected)
          << testing::PrintToString(word) << (blocks ? " in blocks" : " byte by byte");
    else
      EXPECT_EQ(length, not_pairs)
          << testing::PrintToString(word) << (blocks ? " in blocks" : " byte by byte");
  }
}

// Words of every length up to a few blocks, among them letters cut by a
// block's end (a lead at byte 15, 31 or 63), each converted every way the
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
  for (const std::string& word : words) expect_pairs_conversions(word);
}

// Words of bytes that make and break UTF-8 (stray continuation bytes,
// overlong leads C0 and C1, leads of longer characters, bytes that no
// UTF-8 holds, a lead cut by the word's end or by ASCII), each at every
// place of a block and across its end: a word is converted exactly when
// it is ASCII and valid pairs.
TEST(Utf8Words, TheCheckingConversionsRefuseAllButAsciiAndPairs) {
  const std::string pieces[] = {
      "a",        "\xC3\xA7", "\xC2\xB7",     "\xDF\xBF",         "\x80", "\xBF", "\xC0\x80",
      "\xC1\xBF", "\xC3",     "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xF5", "\xFF", "\xC3\xC3"};
  uint64_t state = 11;
  for (int k = 0; k < 4000; ++k) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    // ASCII up to a block's end or just past it, then one to three pieces.
    std::string word(static_cast<std::size_t>(state >> 59) + (k % 2 ? 0 : 13), 'x');
    for (int piece = 0; piece < 1 + k % 3; ++piece) {
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      const std::size_t pick = static_cast<std::size_t>(state >> 33);
      // Mostly the good pieces, so that a bad one stands among good ones.
      word += pieces[pick % 3 == 0 ? pick / 3 % std::size(pieces) : pick / 3 % 4];
    }
    expect_pairs_conversions(word);
  }
}

}  // namespace
}  // namespace zv
