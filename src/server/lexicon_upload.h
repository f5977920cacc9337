#pragma once
// A lexicon file sent by a page of /pantalla for its session to start
// with: read by the program's own reader before anything is written, so
// that a session starts only on a file its program can load, and a bad
// file is answered with the line that is bad.
#include <cstddef>
#include <string>
#include <string_view>

namespace zv {

// The largest lexicon file a page may send: some 65,000 words, 47 times
// the shipped lexicon. Larger ones are served with --lexicon.
inline constexpr std::size_t max_uploaded_lexicon = std::size_t{1} << 20;

struct lexicon_check {
  std::string error;  // in Catalan, empty when the file is good
  std::size_t words = 0;
  bool ok() const { return error.empty(); }
};

// Loads `bytes` as the program loads its analisis.len (code page 437, or
// UTF-8), into a lexicon of its own that is then dropped. On a bad line
// the error names its number (every line before it is one word), shows its
// start and says what is wrong with it.
lexicon_check check_uploaded_lexicon(std::string_view bytes);

}  // namespace zv
