#include "support/analysis_fixtures.h"

#include <sstream>
#include <stdexcept>

namespace zv::testing {

lexicon make_lexicon(std::initializer_list<std::pair<std::string, std::string>> entries) {
  lexicon lex;
  for (const auto& [word, classes] : entries) {
    std::istringstream names(classes);
    std::string name;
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
    const std::string word = std::string(1, static_cast<char>(letter + 32)) + std::to_string(++k);
    out.lex.add_fact(c, word);
    text += word + " ";
  }
  out.split = split_words(text);
  return out;
}

grid_canvas analysis_canvas() { return grid_canvas(23, 78); }

bool same_cells(const grid_canvas& a, const grid_canvas& b) {
  if (a.rows() != b.rows() || a.columns() != b.columns()) return false;
  for (int r = 0; r < a.rows(); ++r)
    for (int c = 0; c < a.columns(); ++c)
      if (!(a.at(r, c) == b.at(r, c))) return false;
  return true;
}

}  // namespace zv::testing
