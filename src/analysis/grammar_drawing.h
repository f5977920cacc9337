#pragma once
// The analysis of one sentence with a grammar other than the default one:
// its first parse, drawn on the canvas.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/grammar_file.h"
#include "analysis/grammar_tree.h"
#include "grid/canvas.h"
#include "lexicon/lexicon.h"

namespace zv {

struct grammar_outcome {
  bool recognised = false;
  std::optional<grammar_tree> tree;
};

grammar_outcome analyse_with_grammar(canvas& c, const grammar& g, const lexicon& lex,
                                     const std::vector<std::string>& words,
                                     const std::vector<int>& columns, std::string_view root_label);

// Draws a tree of such a grammar with the general layout (general_layout.h),
// clipped on a canvas with a drawing area (the screen's window).
void draw_grammar_tree(canvas& c, const grammar_tree& t, std::string_view root_label);

}  // namespace zv
