#pragma once
// Sentences of single letters over a lexicon that holds every letter in all
// ten classes: a sentence of n letters has more readings than anyone could
// read, and its trees grow deeper with n. For the tests of the bounds on
// the work one sentence may give.
#include <cstddef>
#include <string>

namespace zv::testing {

// The lexicon file's text: every letter a-z in each of the ten classes.
inline std::string every_class_lexicon() {
  std::string text;
  for (char letter = 'a'; letter <= 'z'; ++letter)
    for (const char* c :
         {"sust", "propio", "pronom", "rel", "art", "adj", "adv", "conjunc", "prepos", "verb"})
      text += std::string(c) + "(\"" + letter + "\")\r\n";
  return text;
}

// n letters separated by blanks, the same ones on every run.
inline std::string letters(std::size_t n) {
  std::string sentence;
  unsigned state = 12345;
  for (std::size_t i = 0; i < n; ++i) {
    state = state * 1103515245u + 12345u;
    if (i > 0) sentence += ' ';
    sentence += static_cast<char>('a' + (state >> 16) % 26);
  }
  return sentence;
}

}  // namespace zv::testing
