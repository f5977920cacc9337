#include "analysis/grammar_drawing.h"

#include "analysis/drawing.h"
#include "analysis/grammar_search.h"

namespace zv {

grammar_outcome analyse_with_grammar(canvas& c, const grammar& g, const lexicon& lex,
                                     const std::vector<std::string>& words,
                                     const std::vector<int>& columns, std::string_view root_label) {
  grammar_outcome out;
  out.tree = first_grammar_parse(g, lex, words, columns);
  out.recognised = out.tree.has_value();
  if (out.tree) draw_grammar_tree(c, *out.tree, root_label);
  return out;
}

void draw_grammar_tree(canvas& c, const grammar_tree& t, std::string_view root_label) {
  const int centre = drawing_columns / 2;
  put_centred(c, 0, centre, root_label, 0x70);
  const std::string text = to_brackets(t);
  for (std::size_t k = 0; k < text.size() && k < static_cast<std::size_t>(drawing_columns); ++k)
    c.put_cell_char(2, static_cast<int>(k), static_cast<uint8_t>(text[k]));
}

}  // namespace zv
