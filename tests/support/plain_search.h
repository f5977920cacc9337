#pragma once
// The reference for the sentence search: the grammar and the tree drawing
// run as plain depth-first searches, straight from their rules, with no
// merging and no pruning. Every test succeeds once per equal lexicon entry;
// every parse is drawn in order until one is drawn whole. Exponential; for
// tests and benchmarks on small inputs only.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/grammar_file.h"
#include "analysis/grammar_tree.h"
#include "analysis/parse_tree.h"
#include "lexicon/lexicon.h"
#include "toolkit/canvas.h"

namespace zv::testing {

// Every parse of any grammar in depth-first order, repeats included,
// straight from the grammar's table; stops when on_parse returns true.
bool plain_grammar_parses(const grammar& g, const lexicon& lex,
                          const std::vector<std::string>& words, const std::vector<int>& columns,
                          const std::function<bool(const grammar_tree&)>& on_parse);

// The same for the default grammar, as the program's own trees.
bool plain_parses(const lexicon& lex, const std::vector<std::string>& words,
                  const std::vector<int>& columns,
                  const std::function<bool(const sentence&)>& on_parse);

// The tree drawing as a plain search with backtracking; true when drawn.
bool plain_draw_tree(canvas& c, const lexicon& lex, int level_height, int top_row,
                     const sentence& s, std::string_view root_label);

struct plain_outcome {
  bool recognised = false;
  std::optional<sentence> tree;
  long undrawable_drawn = 0;
};

// Draws the parses in order with level height 4 and top row 0 until one is
// drawn. After `undrawable_limit` undrawable parses, the others are tried
// off the canvas and only the first drawable one is drawn on it.
plain_outcome plain_analyse(canvas& c, const lexicon& lex, const std::vector<std::string>& words,
                            const std::vector<int>& columns, std::string_view root_label,
                            long undrawable_limit = 10000);

}  // namespace zv::testing
