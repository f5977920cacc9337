/*
 * Builds the inputs and expected results that analysis tests compare against. Lexicons are filled
 * fact by fact, either from named classes or from a string of class letters that also yields the
 * matching split sentence. Expected screens start as a blank canvas and are painted by chained
 * calls, later ones overwriting earlier ones. Finished grids are then compared cell by cell or
 * dumped as text.
 */
#include "support/analysis_fixtures.h"

#include <sstream>
#include <stdexcept>

namespace zv::testing {

lexicon make_lexicon(const std::vector<std::pair<std::string, std::string>>& entries) {
  lexicon lex;
  for (const auto& [word, classes] : entries) {
    std::istringstream names(classes);
    std::string name;
    // Extraction skips runs of blanks, so an empty class list adds no fact for its word.
    while (names >> name) {
      const auto c = class_from_name(name);
      if (!c) throw std::invalid_argument("no class " + name);
      lex.add_fact(*c, word);
    }
  }
  return lex;
}

class_sentence sentence_of_classes(const std::string& letters) {
  class_sentence out;
  std::string text;
  int k = 0;
  for (const char letter : letters) {
    if (letter == ' ') continue;
    word_class c{};
    switch (letter) {
      case 'P':
        c = word_class::propio;
        break;
      case 'N':
        c = word_class::sust;
        break;
      case 'A':
        c = word_class::art;
        break;
      case 'J':
        c = word_class::adj;
        break;
      case 'V':
        c = word_class::verb;
        break;
      case 'R':
        c = word_class::rel;
        break;
      case 'C':
        c = word_class::conjunc;
        break;
      case 'S':
        c = word_class::prepos;
        break;
      default:
        throw std::invalid_argument("no class letter");
    }
    // Blanks are skipped before this count, so "N N" gives "n1 n2": the number keeps repeated
    // classes distinct words. Adding 32 turns an ASCII capital into its small letter, 'N' (78)
    // into 'n' (110).
    std::string word = std::to_string(++k);
    word.insert(word.begin(), static_cast<char>(letter + 32));
    out.lex.add_fact(c, word);
    text += word + " ";
  }
  out.split = split_words(text);
  return out;
}

grid_canvas analysis_canvas() { return grid_canvas(23, 78); }

bool same_cells(const grid_canvas& a, const grid_canvas& b) {
  // Sizes must match first, since the loops index both grids by a's bounds.
  if (a.rows() != b.rows() || a.columns() != b.columns()) return false;
  for (int r = 0; r < a.rows(); ++r)
    for (int c = 0; c < a.columns(); ++c)
      if (!(a.at(r, c) == b.at(r, c))) return false;
  return true;
}

}  // namespace zv::testing

namespace zv::testing {

expected_screen& expected_screen::text(int row, int column, const std::string& s,
                                       uint8_t attribute) {
  // Each byte takes one cell.
  for (const char ch : s) {
    grid_.at(row, column).character = static_cast<uint8_t>(ch);
    grid_.at(row, column).attribute = attribute;
    ++column;
  }
  return *this;
}

expected_screen& expected_screen::chars(int row, std::initializer_list<int> columns, char ch) {
  // Only the character changes; the attribute already in the cell stays.
  for (const int c : columns) grid_.at(row, c).character = static_cast<uint8_t>(ch);
  return *this;
}

expected_screen& expected_screen::run(int row, int from, int to, char ch) {
  // Both ends are included: 3 to 5 fills three cells, and from greater than to fills none.
  for (int c = from; c <= to; ++c) grid_.at(row, c).character = static_cast<uint8_t>(ch);
  return *this;
}

std::string compare_dump(const grid_canvas& got, const grid_canvas& expected) {
  static const char* hex = "0123456789ABCDEF";
  std::string out = "got | expected (characters), then attributes\n";
  // The loops follow got's size, so expected must be at least as large.
  for (int r = 0; r < got.rows(); ++r) {
    std::string a, b;
    for (int c = 0; c < got.columns(); ++c) {
      a += static_cast<char>(got.at(r, c).character);
      b += static_cast<char>(expected.at(r, c).character);
    }
    out += a + "|" + b + "\n";
  }
  for (int r = 0; r < got.rows(); ++r) {
    std::string a, b;
    for (int c = 0; c < got.columns(); ++c) {
      // One digit per cell keeps columns aligned; it shows the low four bits, so 0x17 and 0x07
      // both print 7.
      a += hex[got.at(r, c).attribute & 0xF];
      b += hex[expected.at(r, c).attribute & 0xF];
    }
    out += a + "|" + b + "\n";
  }
  return out;
}

}  // namespace zv::testing
