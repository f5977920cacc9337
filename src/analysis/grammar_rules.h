#pragma once
// The default grammar (data/grammars/basica.gram) as the program's own
// analysis reads it: the sentence search, the chart and the walk are written
// for its five rules and their nodes (the tree display draws exactly those),
// and take from the grammar's table the alternatives, their order and the
// classes of their word tests. Each alternative is read as
//
//   [a rule before its word] [one word that passes a test] [a rule after]
//
// with each part optional, and a rule whose alternatives all end in @more
// leaves a word unread after each of its results. A test succeeds once per
// equal lexicon entry of each of its classes, so a word listed twice, or in
// two of the classes of a combined test, offers the same alternative again.
#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "analysis/grammar_file.h"
#include "lexicon/word_class.h"
#include "lexicon/word_classes.h"

namespace zv {

enum class rule : uint8_t { sentence, noun_phrase, determiner, noun_complement, verb_phrase };

inline constexpr std::array<rule, 5> all_rules = {
    rule::sentence, rule::noun_phrase, rule::determiner, rule::noun_complement, rule::verb_phrase};

// The node an alternative builds, named after the parse tree's alternatives.
enum class production : uint8_t {
  sent,
  no_noun_phrase,
  nounp,
  no_determiner,
  determ,
  no_complement,
  relcl,
  apos,
  no_verb_phrase,
  verb,
  verbp,
};

// Consecutive alternatives without a rule before their word that build the
// same node with the same rule after it (the determiner's modifier and
// preposition, the complement's rel and conjunc, its three lone words) give
// the same results from the same word, one test's successes after the
// other's. The searches take such a run as one branch, whose test succeeds
// as often as the tests of its alternatives together.
struct branch {
  production builds = production::sent;
  std::optional<rule> before;
  bool takes_word = false;
  std::optional<rule> after;
  // The classes of the branch's tests, one after the other (propio stands
  // twice in the complement's lone words: once as propio, once as nominal).
  std::array<word_class, 8> classes{};
  std::size_t class_count = 0;
  std::size_t index = 0;  // among the branches of all rules
};

inline constexpr std::size_t most_branches = 16;

struct branch_table {
  std::array<branch, most_branches> items{};
  std::array<std::size_t, all_rules.size() + 1> first{};  // per rule, then the end
  std::size_t size = 0;
  std::array<bool, all_rules.size()> leaves_a_word{};
};

// The table of a grammar of the default grammar's rules and nodes. Throws
// std::logic_error, with the place in the grammar's text, when the grammar
// is not of that form.
branch_table fast_branch_table(const grammar& g);

// The default grammar's table, read once.
const branch_table& default_branches();

// The branches of a rule, in the rule's order.
inline std::span<const branch> branches_of(rule r) {
  const branch_table& t = default_branches();
  const auto k = static_cast<std::size_t>(r);
  return std::span<const branch>(t.items).subspan(t.first[k], t.first[k + 1] - t.first[k]);
}
inline std::span<const branch> noun_phrase_branches() { return branches_of(rule::noun_phrase); }
inline std::span<const branch> determiner_branches() { return branches_of(rule::determiner); }
inline std::span<const branch> complement_branches() { return branches_of(rule::noun_complement); }
inline std::span<const branch> verb_phrase_branches() { return branches_of(rule::verb_phrase); }

}  // namespace zv
