#include "analysis/grammar_chart.h"

#include "analysis/tree_display.h"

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
    auto count = [&](word_class c) { return static_cast<parse_count>(lex.count(c, w)); };
    f.nominal = count(word_class::propio) + count(word_class::sust) + count(word_class::pronom);
    f.modifier = count(word_class::art) + count(word_class::adj) + count(word_class::adv);
    f.rel = count(word_class::rel);
    f.conjunc = count(word_class::conjunc);
    f.prepos = count(word_class::prepos);
    f.propio = count(word_class::propio);
    f.verb = count(word_class::verb);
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

// Every rule that takes a word moves on, so the results from i depend only on
// results from positions after i, except for the empty alternatives.
void grammar_chart::compute(std::size_t i) {
  const std::size_t n = size();
  const bool word_here = i < n;
  const word_facts none{};
  const word_facts& w = word_here ? facts_[i] : none;

  // Verb phrase: verb(W), verbp(W, N), none.
  {
    if (word_here && w.verb > 0) {
      vp_any_[i].set(i + 1);
      vp_clause_[i].set(i + 1);
      vp_verbp_any_[i] = np_any_[i + 1];
      vp_verbp_draw_[i] = np_object_[i + 1];
      vp_any_[i] |= np_any_[i + 1];
      vp_clause_[i] |= np_object_[i + 1];
    }
    vp_any_[i].set(i);
    vp_first_[i] = vp_clause_[i];
    vp_first_[i].set(i);
  }

  // Complement: relcl(W, V) for a rel or conjunc word, apos(W, N), a lone
  // word as relcl(W, none), none.
  {
    if (word_here) {
      const parse_count clause_words = w.rel + w.conjunc;
      if (clause_words > 0) {
        c_relcl_any_[i] |= vp_any_[i + 1];
        if (lone_complement_matches(w.classes)) c_relcl_draw_[i].set(i + 1);
        if (clause_complement_matches(w.classes)) c_relcl_draw_[i] |= vp_clause_[i + 1];
      }
      if (w.prepos > 0) {
        c_apos_any_[i] = np_any_[i + 1];
        if (apos_complement_matches(w.classes)) c_apos_draw_[i] = np_object_[i + 1];
      }
      const parse_count lone = w.modifier + w.propio + w.nominal;
      if (lone > 0) {
        c_relcl_any_[i].set(i + 1);
        if (lone_complement_matches(w.classes)) c_relcl_draw_[i].set(i + 1);
      }
    }
    c_any_[i] = c_relcl_any_[i];
    c_any_[i] |= c_apos_any_[i];
    c_any_[i].set(i);
  }

  // Noun phrase: a nominal head, then a modifier head, each after a
  // determiner (a modifier or a preposition) or none; then none.
  {
    for (int head_kind = 0; head_kind < 2; ++head_kind) {
      for (int with_det = 1; with_det >= 0; --with_det) {
        const std::size_t e = i + static_cast<std::size_t>(with_det);
        if (e >= n) continue;
        const word_facts& h = facts_[e];
        const parse_count det_times = with_det ? w.modifier + w.prepos : 1;
        const parse_count times = mul_counts(det_times, head_kind == 0 ? h.nominal : h.modifier);
        if (times == 0) continue;
        const std::size_t c = e + 1;
        np_any_[i] |= c_any_[c];
        const class_set det = with_det ? w.classes : class_set{};
        for (const int role : {0, 1}) {
          end_set& target = role == 0 ? np_subject_[i] : np_object_[i];
          // The subject falls back on the empty case when no case matches.
          const bool fallback = role == 0;
          if (noun_phrase_case_matches(role, with_det, det, h.classes, link_kind::no_complement) ||
              fallback)
            target.set(c);
          if (noun_phrase_case_matches(role, with_det, det, h.classes, link_kind::relcl))
            target |= c_relcl_draw_[c];
          else if (fallback)
            target |= c_relcl_any_[c];
          if (noun_phrase_case_matches(role, with_det, det, h.classes, link_kind::apos))
            target |= c_apos_draw_[c];
          else if (fallback)
            target |= c_apos_any_[c];
        }
      }
    }
    np_any_[i].set(i);
    np_subject_[i].set(i);  // the empty subject
  }
}

// The same recurrences as the rules, on numbers: each alternative adds its
// repetitions times the weight of what it leads to.
grammar_chart::weights grammar_chart::weigh(const std::vector<parse_count>& after_end) const {
  const std::size_t n = size(), p = positions();
  weights w{std::vector<parse_count>(p, 0), std::vector<parse_count>(p, 0),
            std::vector<parse_count>(p, 0)};
  for (std::size_t i = p; i-- > 0;) {
    parse_count vp = after_end[i], c = after_end[i], np = after_end[i];
    if (i < n) {
      const word_facts& f = facts_[i];
      vp = add_counts(vp, mul_counts(f.verb, add_counts(after_end[i + 1], w.noun_phrase[i + 1])));
      c = add_counts(c, mul_counts(f.rel + f.conjunc, w.verb_phrase[i + 1]));
      c = add_counts(c, mul_counts(f.prepos, w.noun_phrase[i + 1]));
      c = add_counts(c, mul_counts(f.modifier + f.propio + f.nominal, after_end[i + 1]));
    }
    w.verb_phrase[i] = vp;
    w.complement[i] = c;
    for (int head_kind = 0; head_kind < 2; ++head_kind) {
      for (int with_det = 1; with_det >= 0; --with_det) {
        const std::size_t e = i + static_cast<std::size_t>(with_det);
        if (e >= n) continue;
        const parse_count det_times = with_det ? facts_[i].modifier + facts_[i].prepos : 1;
        const parse_count times =
            mul_counts(det_times, head_kind == 0 ? facts_[e].nominal : facts_[e].modifier);
        np = add_counts(np, mul_counts(times, w.complement[e + 1]));
      }
    }
    w.noun_phrase[i] = np;
  }
  return w;
}

}  // namespace zv
