#pragma once
// The generated lexicons of the load benchmarks: Catalan-looking words in
// the ten classes at roughly a real lexicon's shares, the same for every
// run (a fixed seed).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "lexicon/word_class.h"
#include "grid/cp437.h"

namespace zv::bench {

inline uint64_t next_random(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// One to five syllables with accents and the middle dot, spelled from a
// scrambled serial number so that nearly all are distinct, as in a real
// lexicon; now and then a double quote, a backslash or a line feed, which
// the file writes as escapes. Code page 437.
inline std::string make_word(std::size_t serial, uint64_t& state) {
  static const std::vector<std::string> syllables = [] {
    std::vector<std::string> s;
    for (const char* u :
         {"ca",  "la", "ment", "ta", "ri",  "ble", "gra",  "par", "tre",  "ció", "lò",
          "gic", "pà", "què",  "fí", "sic", "vè",  "ncer", "ço",  "l·la", "güe", "ïs",
          "mú",  "sa", "de",   "ro", "nyo", "xa",  "pen",  "dre", "ull",  "es"})
      s.push_back(utf8_to_cp437(u));
    return s;
  }();
  const uint64_t r = next_random(state);
  // An odd multiplier permutes the numbers below 2^20; each is spelled in
  // base 32, one syllable a digit, with a first syllable of its own.
  std::size_t n = (serial * 0x9E3B5u) & ((1u << 20) - 1);
  std::string word = syllables[r % syllables.size()];
  do {
    word += syllables[n % 32];
    n /= 32;
  } while (n != 0);
  switch ((r >> 40) % 64) {
    // Built by concatenation: GCC 12 at -O3 warns falsely on string::insert.
    case 0:
      word = word.substr(0, word.size() / 2) + '"' + word.substr(word.size() / 2);
      break;
    case 1:
      word += '\\';
      break;
    case 2:
      word = word.substr(0, 1) + '\n' + word.substr(1);
      break;
    default:
      break;
  }
  return word;
}

// A plain word of 2 to 12 letters a-z: the shortest lines a real file
// has, where the lexicon's cost per word weighs most against the file.
inline std::string make_short_word(uint64_t& state) {
  uint64_t r = next_random(state);
  const std::size_t length = 2 + r % 11;
  std::string word;
  for (std::size_t i = 0; i < length; ++i) {
    if (i % 8 == 0) r = next_random(state);
    word += static_cast<char>('a' + (r & 0xFF) % 26);
    r >>= 8;
  }
  return word;
}

inline word_class class_for(uint64_t r) {
  // Roughly the shares of a real lexicon: mostly nouns, verbs, adjectives.
  static constexpr word_class by_share[20] = {
      word_class::sust, word_class::sust,   word_class::sust,   word_class::sust,
      word_class::sust, word_class::sust,   word_class::sust,   word_class::verb,
      word_class::verb, word_class::verb,   word_class::verb,   word_class::verb,
      word_class::adj,  word_class::adj,    word_class::adj,    word_class::propio,
      word_class::adv,  word_class::pronom, word_class::prepos, word_class::conjunc};
  const std::size_t pick = r % 22;
  if (pick == 20) return word_class::rel;
  if (pick == 21) return word_class::art;
  return by_share[pick];
}

}  // namespace zv::bench
