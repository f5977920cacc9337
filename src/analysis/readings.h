#pragma once
// The distinct readings of a sentence that the display can draw, in the
// grammar's order: what a reader needs to see why a sentence is ambiguous.
#include <cstddef>
#include <functional>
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

// The same trees, one at a time as the search finds them: `each` takes
// each tree and returns true to stop. `give_up` is asked before each parse
// that the search weighs (drawable or not), so that a caller can end a
// search that takes too long even where few of them are readings; true
// stops it. Memory stays small however many trees there are: the trees
// given before are known by a 128-bit digest of their quoted bracket text.
void for_each_drawable_reading(const lexicon& lex, const std::vector<std::string>& words,
                               const std::vector<int>& columns,
                               const std::function<bool(sentence&&)>& each,
                               const std::function<bool()>& give_up);

}  // namespace zv
