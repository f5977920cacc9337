#pragma once
// Small lexicons and sentences for the analysis tests.
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "grid/canvas.h"
#include "lexicon/lexicon.h"
#include "lexicon/tokenizer.h"

namespace zv::testing {

// A lexicon from (word, class names separated by blanks) pairs, for
// instance {{"el", "art"}, {"es", "pronom verb"}}; a class named twice is
// listed twice.
lexicon make_lexicon(const std::vector<std::pair<std::string, std::string>>& entries);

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

namespace zv::testing {

// An expected analysis screen, built cell by cell.
class expected_screen {
 public:
  expected_screen() : grid_(analysis_canvas()) {}
  // A text with its attribute.
  expected_screen& text(int row, int column, const std::string& s, uint8_t attribute);
  // Line characters keep the blank cell's attribute (0x07).
  expected_screen& chars(int row, std::initializer_list<int> columns, char ch);
  expected_screen& run(int row, int from, int to, char ch);  // columns from..to
  const grid_canvas& grid() const { return grid_; }

 private:
  grid_canvas grid_;
};

// Characters and attributes of both grids side by side, for failures.
std::string compare_dump(const grid_canvas& got, const grid_canvas& expected);

}  // namespace zv::testing
