/*
 * Turns a loaded grammar into the flat branch table that the program's own analysis runs on.
 * fast_branch_table takes the five rules in the order of all_rules, splits each alternative into
 * rule, word and rule, and looks that shape up in node_forms to learn which node it builds.
 * Neighbouring alternatives of one shape are merged, and add_classes appends the classes of their
 * word tests to the shared branch. Whatever does not fit goes to refuse, which throws, so a table
 * that is returned has passed every check. default_branches keeps the table of the default grammar
 * for the rest of the run.
 */
#include "analysis/grammar_rules.h"

#include <stdexcept>
#include <string>

#include "analysis/builtin_grammars.h"

namespace zv {
namespace {

// The order must stay that of all_rules: rule_of and fast_branch_table use one index for both
// arrays.
constexpr std::array<std::string_view, all_rules.size()> rule_names = {
    "sentence", "noun_phrase", "determiner", "noun_complement", "verb_phrase"};

// What the search and the display are written for: each node, with the
// rule it belongs to, whether it takes a word, and the rules around it.
struct node_form {
  std::string_view name;
  rule in;
  production builds;
  std::optional<rule> before;
  bool takes_word;
  std::optional<rule> after;
};

// A node name alone does not pick a row: "none" stands in four rules, and "relcl" stands twice in
// one rule, with and without a verb phrase after its word. Name, rule, surroundings and word
// together are unique, so at most one row matches an alternative.
constexpr std::array<node_form, 12> node_forms = {{
    {"sent", rule::sentence, production::sent, rule::noun_phrase, false, rule::verb_phrase},
    {"nounp", rule::noun_phrase, production::nounp, rule::determiner, true, rule::noun_complement},
    {"none", rule::noun_phrase, production::no_noun_phrase, std::nullopt, false, std::nullopt},
    {"determ", rule::determiner, production::determ, std::nullopt, true, std::nullopt},
    {"none", rule::determiner, production::no_determiner, std::nullopt, false, std::nullopt},
    {"relcl", rule::noun_complement, production::relcl, std::nullopt, true, rule::verb_phrase},
    {"relcl", rule::noun_complement, production::relcl, std::nullopt, true, std::nullopt},
    {"apos", rule::noun_complement, production::apos, std::nullopt, true, rule::noun_phrase},
    {"none", rule::noun_complement, production::no_complement, std::nullopt, false, std::nullopt},
    {"verb", rule::verb_phrase, production::verb, std::nullopt, true, std::nullopt},
    {"verbp", rule::verb_phrase, production::verbp, std::nullopt, true, rule::noun_phrase},
    {"none", rule::verb_phrase, production::no_verb_phrase, std::nullopt, false, std::nullopt},
}};

[[noreturn]] void refuse(const grammar& g, text_place at, const std::string& why) {
  throw std::logic_error(g.name + ".gram:" + std::to_string(at.line) + ":" +
                         std::to_string(at.column) +
                         ": the program's own analysis cannot read this grammar: " + why);
}

// The classes of a test made only of classes and the combined tests.
void add_classes(const grammar& g, const grammar::item& it, branch& b) {
  for (const auto& factor : g.tests[it.test].factors) {
    // A branch keeps one flat list of classes whose successes add up, which cannot express that a
    // word must pass two atoms at once.
    if (factor.size() != 1) refuse(g, it.at, "a test with '&'");
    const word_test_def::atom& a = factor[0];
    auto add = [&](word_class c) {
      // Joined alternatives share this array, so the limit of 8 applies to the whole run, not to
      // one alternative.
      if (b.class_count == b.classes.size()) refuse(g, it.at, "too many classes in one branch");
      b.classes[b.class_count++] = c;
    };
    using k = word_test_def::atom::kind;
    if (a.what == k::word_class) {
      add(a.cls);
    } else if (a.what == k::nominal) {
      for (const word_class c : nominal_classes) add(c);
    } else if (a.what == k::modifier) {
      for (const word_class c : modifier_classes) add(c);
    } else {
      refuse(g, it.at, "a test of a list, a suffix or a literal word");
    }
  }
}

// The result is empty for a name outside the five. Such a grammar yields no table in any case:
// with exactly five rules, a foreign name means that one of the expected names is missing, and
// fast_branch_table refuses that.
std::optional<rule> rule_of(const grammar& g, std::size_t index) {
  for (std::size_t k = 0; k < rule_names.size(); ++k)
    if (g.rules[index].name == rule_names[k]) return all_rules[k];
  return std::nullopt;
}

}  // namespace

branch_table fast_branch_table(const grammar& g) {
  branch_table t;
  if (g.rules.size() != all_rules.size() || g.rules[0].name != rule_names[0])
    refuse(g, g.rules[0].at,
           "it must have the rules sentence (first), noun_phrase, determiner, noun_complement "
           "and verb_phrase");
  for (std::size_t r = 0; r < all_rules.size(); ++r) {
    t.first[r] = t.size;
    const grammar::rule_def* def = nullptr;
    // Rules after the first may stand in any order in the text, since they are found by name. A
    // name used twice leaves another one out, because the count is fixed at five, and the missing
    // one is refused below.
    for (const grammar::rule_def& d : g.rules)
      if (d.name == rule_names[r]) def = &d;
    if (def == nullptr) refuse(g, g.rules[0].at, "it has no rule " + std::string(rule_names[r]));
    std::size_t ending_in_more = 0;
    for (const grammar::alternative& a : def->alternatives) {
      // [rule] [word] [rule] [@more]
      std::optional<rule> before, after;
      const grammar::item* word = nullptr;
      bool more = false;
      for (const grammar::item& it : a.items) {
        if (more) refuse(g, it.at, "an item after @more");
        if (it.what == grammar::item::kind::more) {
          more = true;
        } else if (it.what == grammar::item::kind::end) {
          refuse(g, it.at, "@end");
        } else if (it.what == grammar::item::kind::word) {
          // The test of `after` also catches a word that follows two rules, which the form has no
          // place for.
          if (word != nullptr || after) refuse(g, it.at, "a second word in one alternative");
          word = &it;
        } else if (word == nullptr && !before) {
          // A rule counts as "before" only while no word and no other rule has been read. For the
          // sentence's two rules this gives before = noun_phrase and after = verb_phrase; for a
          // word followed by a rule, before stays empty.
          before = rule_of(g, it.rule);
        } else if (!after) {
          after = rule_of(g, it.rule);
        } else {
          refuse(g, it.at, "a third rule in one alternative");
        }
      }
      if (more) ++ending_in_more;
      const node_form* form = nullptr;
      // @more is not part of the comparison; it is judged for the rule as a whole after its
      // alternatives are read.
      for (const node_form& f : node_forms)
        if (f.name == a.name && f.in == all_rules[r] && f.before == before &&
            f.takes_word == (word != nullptr) && f.after == after)
          form = &f;
      if (form == nullptr)
        refuse(g, a.at,
               "the alternative '" + a.name + "' of " + std::string(rule_names[r]) +
                   " does not have the form of that node in the program's tree");
      production builds = form->builds;
      // The first condition keeps a branch from joining one of the previous rule and guards the
      // index t.size - 1. Only the directly preceding branch is considered, so that merging never
      // changes the order of results. Two determ alternatives in a row become one branch, while
      // the relcl with a verb phrase after it and the relcl without stay apart, as their `after`
      // differs.
      const bool joins = t.size > t.first[r] && !before && word && t.items[t.size - 1].takes_word &&
                         !t.items[t.size - 1].before && t.items[t.size - 1].builds == builds &&
                         t.items[t.size - 1].after == after;
      if (!joins) {
        if (t.size == most_branches) refuse(g, a.at, "too many alternatives");
        // The class list starts empty and is filled below; the last value is the branch's own
        // position in items.
        t.items[t.size] = {builds, before, word != nullptr, after, {}, 0, t.size};
        ++t.size;
      }
      // The last item is either the branch just added or the one joined, so both cases append
      // here.
      if (word) add_classes(g, *word, t.items[t.size - 1]);
    }
    if (ending_in_more != 0 && ending_in_more != def->alternatives.size())
      refuse(g, def->at, "@more ends some of the rule's alternatives but not all");
    t.leaves_a_word[r] = ending_in_more != 0;
    // The chart and the walk leave the head's word after the determiner.
    if (t.leaves_a_word[r] != (all_rules[r] == rule::determiner))
      refuse(g, def->at,
             all_rules[r] == rule::determiner
                 ? "every alternative of the determiner must end in @more (a word for the head)"
                 : "only the determiner's alternatives end in @more");
  }
  // The closing entry lets branches_of compute the last rule's length as first[k + 1] - first[k],
  // like the others.
  t.first[all_rules.size()] = t.size;
  return t;
}

const branch_table& default_branches() {
  // Built on the first call; if the grammar is refused, the exception reaches that caller and the
  // next call tries again.
  static const branch_table t = fast_branch_table(default_grammar());
  return t;
}

}  // namespace zv
