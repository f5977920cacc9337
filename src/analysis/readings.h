#pragma once
// The distinct readings of a sentence that the display can draw, in the
// grammar's order: what a reader needs to see why a sentence is ambiguous.
#include <cstddef>
#include <string>
#include <vector>

#include "analysis/parse_tree.h"
#include "lexicon/lexicon.h"

namespace zv {

// At most `most` trees, each once, in the order in which the grammar's
// depth-first search first gives them. The first is the tree that the
// analysis draws.
std::vector<sentence> drawable_readings(const lexicon& lex, const std::vector<std::string>& words,
                                        const std::vector<int>& columns, std::size_t most);

}  // namespace zv
