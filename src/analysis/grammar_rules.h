#pragma once
// The grammar of the sentences the program knows, written once as data. As
// rules, with their alternatives in the order they are tried (<x> takes the
// next word when it passes the test x; an empty line takes nothing):
//
//   sentence        = noun_phrase verb_phrase                sent
//   noun_phrase     = determiner <nominal> noun_complement   nounp
//                   | determiner <modifier> noun_complement  nounp
//                   |                                        none
//   determiner      = <modifier>                             determ
//                   | <prepos>                               determ
//                   |                                        none
//                     (every result leaves a word for the head after it)
//   noun_complement = <rel> verb_phrase                      relcl
//                   | <conjunc> verb_phrase                  relcl
//                   | <prepos> noun_phrase                   apos
//                   | <modifier>                             relcl (no clause)
//                   | <propio>                               relcl (no clause)
//                   | <nominal>                              relcl (no clause)
//                   |                                        none
//   verb_phrase     = <verb>                                 verb
//                   | <verb> noun_phrase                     verbp
//                   |                                        none
//
// A test succeeds once per equal lexicon entry of each of its classes, so a
// word listed twice, or in two of the classes of a combined test, offers the
// same alternative again. The parse enumerator, the sentence search (through
// the chart and the walk) and the plain reference search all read this
// table.
#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "lexicon/word_class.h"
#include "lexicon/word_classes.h"

namespace zv {

enum class rule : uint8_t { sentence, noun_phrase, determiner, noun_complement, verb_phrase };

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

// The classes of a word test, tried in order.
using word_test = std::span<const word_class>;

inline constexpr std::array<word_class, 1> rel_class = {word_class::rel};
inline constexpr std::array<word_class, 1> conjunc_class = {word_class::conjunc};
inline constexpr std::array<word_class, 1> prepos_class = {word_class::prepos};
inline constexpr std::array<word_class, 1> propio_class = {word_class::propio};
inline constexpr std::array<word_class, 1> verb_class = {word_class::verb};

// An alternative runs its parts in this order; each part is optional.
struct alternative {
  production builds;
  std::optional<rule> before;     // a rule on the words from the start
  std::optional<word_test> word;  // one word that passes the test
  std::optional<rule> after;      // a rule on the words after that
};

struct grammar_rule {
  rule name;
  std::span<const alternative> alternatives;
  bool leaves_a_word = false;  // every result must leave a word unread
};

namespace grammar_table {

using enum production;
inline constexpr std::array<alternative, 1> sentence = {{
    {sent, rule::noun_phrase, std::nullopt, rule::verb_phrase},
}};
inline constexpr std::array<alternative, 3> noun_phrase = {{
    {nounp, rule::determiner, nominal_classes, rule::noun_complement},
    {nounp, rule::determiner, modifier_classes, rule::noun_complement},
    {no_noun_phrase, std::nullopt, std::nullopt, std::nullopt},
}};
inline constexpr std::array<alternative, 3> determiner = {{
    {determ, std::nullopt, modifier_classes, std::nullopt},
    {determ, std::nullopt, prepos_class, std::nullopt},
    {no_determiner, std::nullopt, std::nullopt, std::nullopt},
}};
inline constexpr std::array<alternative, 7> noun_complement = {{
    {relcl, std::nullopt, rel_class, rule::verb_phrase},
    {relcl, std::nullopt, conjunc_class, rule::verb_phrase},
    {apos, std::nullopt, prepos_class, rule::noun_phrase},
    {relcl, std::nullopt, modifier_classes, std::nullopt},
    {relcl, std::nullopt, propio_class, std::nullopt},
    {relcl, std::nullopt, nominal_classes, std::nullopt},
    {no_complement, std::nullopt, std::nullopt, std::nullopt},
}};
inline constexpr std::array<alternative, 3> verb_phrase = {{
    {verb, std::nullopt, verb_class, std::nullopt},
    {verbp, std::nullopt, verb_class, rule::noun_phrase},
    {no_verb_phrase, std::nullopt, std::nullopt, std::nullopt},
}};

}  // namespace grammar_table

// The rule of the table with this name.
constexpr grammar_rule grammar_rule_of(rule r) {
  switch (r) {
    case rule::sentence:
      return {r, grammar_table::sentence};
    case rule::noun_phrase:
      return {r, grammar_table::noun_phrase};
    case rule::determiner:
      return {r, grammar_table::determiner, true};
    case rule::noun_complement:
      return {r, grammar_table::noun_complement};
    case rule::verb_phrase:
      return {r, grammar_table::verb_phrase};
  }
  return {r, {}};
}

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

inline constexpr std::array<rule, 5> all_rules = {
    rule::sentence, rule::noun_phrase, rule::determiner, rule::noun_complement, rule::verb_phrase};
// In the order of the enumeration: branches_of() finds a rule by its value.
static_assert([] {
  for (std::size_t k = 0; k < all_rules.size(); ++k)
    if (static_cast<std::size_t>(all_rules[k]) != k) return false;
  return true;
}());

struct branch_table {
  std::array<branch, 32> items{};
  std::array<std::size_t, all_rules.size() + 1> first{};  // per rule, then the end
  std::size_t size = 0;
};

constexpr branch_table make_branch_table() {
  branch_table t;
  for (std::size_t r = 0; r < all_rules.size(); ++r) {
    t.first[r] = t.size;
    const grammar_rule g = grammar_rule_of(all_rules[r]);
    for (const alternative& a : g.alternatives) {
      const bool joins = t.size > t.first[r] && !a.before && a.word &&
                         t.items[t.size - 1].takes_word && !t.items[t.size - 1].before &&
                         t.items[t.size - 1].builds == a.builds &&
                         t.items[t.size - 1].after == a.after;
      if (!joins) {
        t.items[t.size] = {a.builds, a.before, a.word.has_value(), a.after, {}, 0, t.size};
        ++t.size;
      }
      if (a.word) {
        branch& b = t.items[t.size - 1];
        for (const word_class c : *a.word) b.classes[b.class_count++] = c;
      }
    }
  }
  t.first[all_rules.size()] = t.size;
  return t;
}

inline constexpr branch_table branches = make_branch_table();
inline constexpr std::size_t branch_total = branches.size;

// The branches of a rule, in the rule's order.
constexpr std::span<const branch> branches_of(rule r) {
  const auto k = static_cast<std::size_t>(r);
  return std::span<const branch>(branches.items)
      .subspan(branches.first[k], branches.first[k + 1] - branches.first[k]);
}

// The searches read a rule run before a word as the determiner before the
// head of a noun phrase, a word of its own or none.
constexpr bool only_determiners_come_before_words() {
  for (const branch& b : std::span<const branch>(branches.items).first(branches.size))
    if (b.takes_word && b.before && *b.before != rule::determiner) return false;
  return true;
}
static_assert(only_determiners_come_before_words());

// The same, as constants, so that loops over them unroll.
inline constexpr std::span<const branch> noun_phrase_branches = branches_of(rule::noun_phrase);
inline constexpr std::span<const branch> determiner_branches = branches_of(rule::determiner);
inline constexpr std::span<const branch> complement_branches = branches_of(rule::noun_complement);
inline constexpr std::span<const branch> verb_phrase_branches = branches_of(rule::verb_phrase);

}  // namespace zv
