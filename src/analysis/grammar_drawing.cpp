/*
 * Searches for a sentence's first parse and, when there is one, converts it to a general tree and
 * lays that out on the canvas.
 */
#include "analysis/grammar_drawing.h"

#include "analysis/general_adapter.h"
#include "analysis/grammar_search.h"

namespace zv {

grammar_outcome analyse_with_grammar(canvas& c, const grammar& g, const lexicon& lex,
                                     const std::vector<std::string>& words,
                                     const std::vector<int>& columns, std::string_view root_label) {
  grammar_outcome out;
  out.tree = first_grammar_parse(g, lex, words, columns);
  out.recognised = out.tree.has_value();
  // Without a parse nothing is drawn, and out.tree stays empty.
  if (out.tree) draw_grammar_tree(c, *out.tree, root_label);
  return out;
}

void draw_grammar_tree(canvas& c, const grammar_tree& t, std::string_view root_label) {
  draw_general_tree(c, general_tree_of(t), root_label);
}

}  // namespace zv
