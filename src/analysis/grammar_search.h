#pragma once
// The search of any grammar over one sentence, with the semantics of a
// plain depth-first search: every rule's alternatives in order, each
// alternative's items in order, a word test once per success, and only the
// parses that use every word; the first parse comes first and the next ones
// on demand.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "analysis/grammar_file.h"
#include "analysis/grammar_tree.h"
#include "lexicon/lexicon.h"

namespace zv {

// Calls `on_parse` for every parse, in depth-first order, each as many
// times as the depth-first search finds it (a test that succeeds k times
// gives its result k times). Stops when `on_parse` returns true, and then
// returns true; false when the parses have run out.
bool each_grammar_parse(const grammar& g, const lexicon& lex, const std::vector<std::string>& words,
                        const std::vector<int>& columns,
                        const std::function<bool(const grammar_tree&)>& on_parse);

// The first parse, if any.
std::optional<grammar_tree> first_grammar_parse(const grammar& g, const lexicon& lex,
                                                const std::vector<std::string>& words,
                                                const std::vector<int>& columns);

// At most `most` different parses (as trees of words and nodes), each once,
// in the order of their first place in the search. `give_up` is asked
// before each parse; true ends the search.
void each_distinct_grammar_parse(const grammar& g, const lexicon& lex,
                                 const std::vector<std::string>& words,
                                 const std::vector<int>& columns,
                                 const std::function<bool(grammar_tree&&)>& each,
                                 const std::function<bool()>& give_up);

}  // namespace zv
