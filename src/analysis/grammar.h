#pragma once
// The grammar of the sentences the program knows: a subject noun phrase and
// a verb part, with determiners, relative and conjoined clauses, lone
// complement words and prepositional complements.
#include <functional>
#include <string>
#include <vector>

#include "analysis/parse_tree.h"
#include "lexicon/lexicon.h"

namespace zv {

// Calls `on_parse` for every parse that uses all the words, in depth-first
// order (every rule's alternatives in the grammar's order), each parse as
// many times as the depth-first search finds it (a test succeeds once per
// equal lexicon entry). Stops when `on_parse` returns true, and then
// returns true; returns false when the parses have run out.
bool parse_sentence(const lexicon& lex, const std::vector<std::string>& words,
                    const std::vector<int>& columns,
                    const std::function<bool(const sentence&)>& on_parse);

}  // namespace zv
