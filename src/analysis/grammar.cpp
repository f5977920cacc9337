// The parses come from the search of the default grammar (grammar_search.h),
// in its depth-first order with every repeat, each turned into the
// program's own tree.
#include "analysis/grammar.h"

#include "analysis/builtin_grammars.h"
#include "analysis/grammar_search.h"

namespace zv {

bool parse_sentence(const lexicon& lex, const std::vector<std::string>& words,
                    const std::vector<int>& columns,
                    const std::function<bool(const sentence&)>& on_parse) {
  return each_grammar_parse(default_grammar(), lex, words, columns, [&](const grammar_tree& t) {
    const std::optional<sentence> s = sentence_of(t);
    return s && on_parse(*s);
  });
}

}  // namespace zv
