#pragma once
// Small lexicons and sentences for the analysis tests.
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "analysis/tokenizer.h"
#include "lexicon/lexicon.h"
#include "toolkit/canvas.h"

namespace zv::testing {

// A lexicon from (word, class names separated by blanks) pairs, for
// instance {{"el", "art"}, {"es", "pronom verb"}}; a class named twice is
// listed twice.
lexicon make_lexicon(std::initializer_list<std::pair<std::string, std::string>> entries);

// Words named after the class letters of the grammar's examples: P propio,
// N sust, A art, J adj, V verb, R rel, C conjunc, S prepos; "P N" gives the
// words "p1 n2" and a lexicon holding each in its one class.
struct class_sentence {
  lexicon lex;
  word_split split;
};
class_sentence sentence_of_classes(const std::string& letters);

// The analysis screen's drawing area and the two columns right of it.
grid_canvas analysis_canvas();

// Whether two grids hold the same characters and attributes everywhere.
bool same_cells(const grid_canvas& a, const grid_canvas& b);

}  // namespace zv::testing
