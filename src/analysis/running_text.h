#pragma once
// Running text as sentences for the analysis: a paragraph of ordinary
// written Catalan, with capitals, commas, brackets and full stops, cut into
// sentences that the grammar can take as the screen takes a typed line.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "lexicon/lexicon.h"

namespace zv {

struct text_sentence {
  std::string original;  // the sentence as it stands in the text (code page 437)
  std::string line;      // what is analysed: the kept words, first word folded
  // A first word taken in lower case: as written, and as taken.
  struct fold {
    std::string written, taken;
  };
  std::vector<fold> folded;
  // A mark that no lexicon entry holds, left out as if it had not been
  // typed, with its position (in characters) in `original`.
  struct mark {
    std::string text;
    std::size_t at = 0;
  };
  std::vector<mark> left_out;
};

// The sentences of a text (code page 437): a sentence ends at a line end and
// after ".", "!" or "?" together with the marks of that sort right after it
// ("...", "?!"). In each, a mark (a token of one byte that is neither a
// letter nor a digit) that no class of the lexicon holds is left out; a
// first word with a capital that no class holds is taken in lower case when
// some class holds that form. The kept words are joined by one blank where
// anything stood between them (blanks or a left-out mark), so their columns
// are those of a line typed without the marks. Pieces that keep no word are
// not sentences and are dropped.
std::vector<text_sentence> split_running_text(std::string_view text, const lexicon& lex);

// UTF-8 text with its typographic marks that code page 437 lacks written as
// the plain marks that it has: the curly apostrophes and quotes (’ ‘ “ ” „)
// as ' and ", the ellipsis as "...", the dashes (– —) as "-". Decoded as they
// are, they would become "?" and end a sentence in the middle of a word
// (l’avi).
std::string plain_marks(std::string_view utf8);

// The text in lower case: A-Z and the capitals of code page 437 that have a
// small letter there (É, Ç, Ñ, Ü, ...).
std::string lower_case(std::string_view cp437);

}  // namespace zv
