#include "analysis/grammar_chart.h"

#include <utility>

#include "analysis/display_cases.h"

namespace zv {
grammar_chart::grammar_chart(const lexicon& lex, const std::vector<std::string>& words,
                             const std::vector<int>& columns) {
  const std::size_t n = words.size();
  facts_.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    word_facts& f = facts_[i];
    const std::string_view w = words[i];
    f.text = w;
    f.column = i < columns.size() ? columns[i] : 0;
    f.classes = class_set::of(lex, w);
    std::array<parse_count, word_class_count> in_class{};
    for (const word_class c : all_word_classes)
      if (f.classes.has(c)) in_class[static_cast<int>(c)] = lex.count(c, w);
    // How often the test of each branch succeeds: once per entry of each of
    // its classes.
    const branch_table& table = default_branches();
    for (std::size_t b = 0; b < table.size; ++b) {
      parse_count times = 0;
      const branch& br = table.items[b];
      for (std::size_t k = 0; k < br.class_count; ++k)
        times += in_class[static_cast<int>(br.classes[k])];
      f.branch_times[b] = times;
    }
  }
  const std::size_t p = n + 1;
  const end_set empty(p);
  for (auto* v :
       {&single_, &np_any_, &np_subject_, &np_object_, &c_relcl_any_, &c_relcl_draw_, &c_apos_any_,
        &c_apos_draw_, &c_any_, &vp_any_, &vp_first_, &vp_clause_, &vp_verbp_any_, &vp_verbp_draw_})
    v->assign(p, empty);
  for (std::size_t j = 0; j < p; ++j) single_[j].set(j);
  for (std::size_t i = p; i-- > 0;) compute(i);
}

const end_set& grammar_chart::any_ends(rule r, std::size_t j) const {
  switch (r) {
    case rule::noun_phrase:
      return np_any_[j];
    case rule::noun_complement:
      return c_any_[j];
    case rule::verb_phrase:
      return vp_any_[j];
    default:
      return single_[j];  // the determiner, which no rule runs after a word
  }
}

const end_set& grammar_chart::ends_after_word(rule r, std::size_t j, bool drawable) const {
  if (!drawable) return any_ends(r, j);
  return r == rule::verb_phrase ? vp_clause_[j] : np_object_[j];
}

// Every rule that takes a word moves on, so the results from i depend only on
// results from positions after i, except for the empty alternatives and the
// determiner, which the noun phrase reads at its own start.
void grammar_chart::compute(std::size_t i) {
  const std::size_t n = size();
  const bool word_here = i < n;

  // Verb phrase: verb(W) is drawn as one leaf, verbp(W, N) when its object
  // can be drawn.
  for (const branch& b : verb_phrase_branches()) {
    if (!b.takes_word) {
      vp_any_[i].set(i);
      continue;
    }
    if (!word_here || facts_[i].times(b) == 0) continue;
    if (b.after) {
      vp_verbp_any_[i] |= ends_after_word(*b.after, i + 1, false);
      vp_verbp_draw_[i] |= ends_after_word(*b.after, i + 1, true);
      vp_any_[i] |= ends_after_word(*b.after, i + 1, false);
      vp_clause_[i] |= ends_after_word(*b.after, i + 1, true);
    } else {
      vp_any_[i].set(i + 1);
      vp_clause_[i].set(i + 1);
    }
  }
  vp_first_[i] = vp_clause_[i];
  vp_first_[i].set(i);

  // Complement: relcl with a clause, apos, relcl of a lone word, none.
  for (const branch& b : complement_branches()) {
    if (!b.takes_word) {
      c_any_[i].set(i);
      continue;
    }
    if (!word_here || facts_[i].times(b) == 0) continue;
    const class_set& w = facts_[i].classes;
    if (b.builds == production::apos) {
      c_apos_any_[i] |= ends_after_word(*b.after, i + 1, false);
      if (apos_complement_matches(w)) c_apos_draw_[i] |= ends_after_word(*b.after, i + 1, true);
      continue;
    }
    // A relcl, with or without a clause; one whose clause is none is drawn
    // like a lone word.
    if (b.after) {
      c_relcl_any_[i] |= ends_after_word(*b.after, i + 1, false);
      if (clause_complement_matches(w)) c_relcl_draw_[i] |= ends_after_word(*b.after, i + 1, true);
    } else {
      c_relcl_any_[i].set(i + 1);
    }
    if (lone_complement_matches(w)) c_relcl_draw_[i].set(i + 1);
  }
  c_any_[i] |= c_relcl_any_[i];
  c_any_[i] |= c_apos_any_[i];

  // Noun phrase: each head alternative after each determiner result, then
  // none.
  for (const branch& b : noun_phrase_branches()) {
    if (!b.takes_word) {
      np_any_[i].set(i);
      np_subject_[i].set(i);  // the empty subject
      continue;
    }
    each_determined_head(i, b, [&](const determined_head& dh) {
      const word_facts& h = facts_[dh.head];
      const std::size_t c = dh.head + 1;
      np_any_[i] |= any_ends(*b.after, c);
      const class_set det = dh.with_det ? facts_[i].classes : class_set{};
      for (const int role : {0, 1}) {
        end_set& target = role == 0 ? np_subject_[i] : np_object_[i];
        // The subject falls back on the empty case when no case matches.
        const bool fallback = role == 0;
        auto matches = [&](part_need p) {
          return noun_phrase_case_matches(role, dh.with_det, det, h.classes, p);
        };
        if (matches(part_need::none) || fallback) target.set(c);
        if (matches(part_need::relcl))
          target |= c_relcl_draw_[c];
        else if (fallback)
          target |= c_relcl_any_[c];
        if (matches(part_need::apos))
          target |= c_apos_draw_[c];
        else if (fallback)
          target |= c_apos_any_[c];
      }
      return false;
    });
  }
}

// The same recurrences as the rules, on numbers: each branch adds its
// repetitions times the weight of what it leads to.
grammar_chart::weights grammar_chart::weigh(const std::vector<parse_count>& after_end) const {
  const std::size_t n = size(), p = positions();
  weights w{std::vector<parse_count>(p, 0), std::vector<parse_count>(p, 0),
            std::vector<parse_count>(p, 0)};
  // The weights of each rule, by its place in all_rules (the sentence and
  // the determiner are never weighed: no branch runs them after a word).
  std::array<const parse_count*, all_rules.size()> of{};
  of[static_cast<std::size_t>(rule::noun_phrase)] = w.noun_phrase.data();
  of[static_cast<std::size_t>(rule::noun_complement)] = w.complement.data();
  of[static_cast<std::size_t>(rule::verb_phrase)] = w.verb_phrase.data();
  // What follows a branch's word at j: its rule after, or the rest.
  auto then = [&](const branch& b, std::size_t j) {
    return b.after ? of[static_cast<std::size_t>(*b.after)][j] : after_end[j];
  };
  auto weigh_rule = [&](std::span<const branch> rule_branches, std::size_t i) {
    parse_count total = 0;
    for (const branch& b : rule_branches) {
      if (!b.takes_word) {
        total = add_counts(total, after_end[i]);
      } else if (!b.before) {
        if (i < n) total = add_counts(total, mul_counts(facts_[i].times(b), then(b, i + 1)));
      } else {
        // A pair that never succeeds would add nothing: it is passed over.
        each_determined_head(i, b, [&](const determined_head& dh) {
          total = add_counts(total, mul_counts(dh.times, then(b, dh.head + 1)));
          return false;
        });
      }
    }
    return total;
  };
  for (std::size_t i = p; i-- > 0;) {
    w.verb_phrase[i] = weigh_rule(verb_phrase_branches(), i);
    w.complement[i] = weigh_rule(complement_branches(), i);
    w.noun_phrase[i] = weigh_rule(noun_phrase_branches(), i);
  }
  return w;
}

}  // namespace zv
