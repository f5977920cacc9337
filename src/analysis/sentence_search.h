#pragma once
// The analysis of one sentence: the grammar's parses drawn in order until
// one is drawn whole, as fast as the answer allows.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/parse_tree.h"
#include "analysis/tree_display.h"
#include "grid/canvas.h"
#include "lexicon/lexicon.h"

namespace zv {

// After this many parses that cannot be drawn, the search draws no more of
// them and goes straight to the first parse that can be drawn.
inline constexpr long undrawable_drawing_limit = 10000;

struct analysis_outcome {
  bool recognised = false;          // a tree was drawn
  std::optional<sentence> tree;     // the parse that was drawn
  std::optional<drawn_node> drawn;  // its labelled drawing
  long undrawable_drawn = 0;        // parses drawn and failed before it (at most the limit)
};

// Leaves on the canvas what drawing every parse in depth-first order (level
// height 4, top row 0, root label `root_label`) until the first one that is
// drawn leaves, where at most `limit` parses that cannot be drawn are drawn.
// Writes no message: a sentence that is not recognised is the caller's to
// report, with this text.
analysis_outcome analyse_words(canvas& c, const lexicon& lex, const std::vector<std::string>& words,
                               const std::vector<int>& columns, std::string_view root_label,
                               long limit = undrawable_drawing_limit);

// What a caller reports for a sentence that is not recognised (the screen
// puts blanks around it).
inline constexpr std::string_view not_recognised_message = ">> FRASE NO RECONEGUDA  <<";

}  // namespace zv
