/*
 * Walks the parses of a sentence depth first over a filled chart, keeping the current path as
 * links in chain_. Each phrase function takes a start position, a need that says which forms are
 * wanted, and a continuation that receives the position where the phrase ends. Before entering a
 * branch it asks the chart whether a wanted form can still reach a needed end. If not, it passes
 * the branch's parse count, taken from weights_, to leave_out instead of walking it. A true result
 * from a continuation or from leave_out ends the whole walk, and every link pushed is popped on
 * the way back.
 */
#include "analysis/grammar_walk.h"

#include "analysis/display_cases.h"

namespace zv {

// One zero per position, so parses left out under these weights add nothing.
walk_weights walk_weights::none(const grammar_chart& chart) {
  const std::size_t p = chart.positions();
  return {std::vector<parse_count>(p, 0), std::vector<parse_count>(p, 0),
          std::vector<parse_count>(p, 0), std::vector<parse_count>(p, 0)};
}

walk_weights walk_weights::from(const grammar_chart& chart, std::vector<parse_count> after_end) {
  // weigh has to read after_end before the next statement moves it away.
  grammar_chart::weights w = chart.weigh(after_end);
  return {std::move(after_end), std::move(w.noun_phrase), std::move(w.complement),
          std::move(w.verb_phrase)};
}

chain_word grammar_walk::word_at(std::size_t i) const {
  const word_facts& f = chart_.word(i);
  return {f.text, f.column, f.classes};
}

// The link is pushed once, however often the policy runs the body for the k equal successes, and
// it is popped on a stop too, so callers find the chain as they left it.
bool grammar_walk::push_and_repeat(const chain_link& l, parse_count k, function_ref<bool()> body) {
  chain_.push_back(l);
  const bool stop = policy_.repeat(k, body);
  chain_.pop_back();
  return stop;
}

const end_set& grammar_walk::noun_ends(std::size_t i, np_need n) const {
  switch (n) {
    case np_need::subject:
      return chart_.subject_ends(i);
    case np_need::object:
      return chart_.object_ends(i);
    default:
      return chart_.noun_phrase_ends(i);
  }
}

bool grammar_walk::verb_reaches(std::size_t i, verb_need n) const {
  // With no word left at i, only an empty verb phrase remains possible, which the last line
  // decides.
  if (i < chart_.size()) {
    for (const branch& b : verb_phrase_branches()) {
      if (!b.takes_word || chart_.word(i).times(b) == 0) continue;
      if (!b.after && n.verb && reaches(i + 1)) return true;
      if (b.after && n.verbp != need::off &&
          reaches(chart_.verbp_ends(i, n.verbp == need::drawable)))
        return true;
    }
  }
  return n.none && reaches(i);
}

bool grammar_walk::complement_reaches(std::size_t i, complement_need n) const {
  if (n.relcl != need::off && reaches(chart_.relcl_ends(i, n.relcl == need::drawable))) return true;
  if (n.apos != need::off && reaches(chart_.apos_ends(i, n.apos == need::drawable))) return true;
  return n.none && reaches(i);
}

namespace {

// What the complement of a noun phrase with this determiner and head must be
// for the phrase to be what `n` asks.
complement_need complement_for(np_need n, bool with_det, const class_set& det,
                               const class_set& head) {
  // A phrase with no special need puts none on its complement.
  if (n == np_need::any) return {};
  const int role = n == np_need::subject ? 0 : 1;
  auto matches = [&](part_need p) {
    return noun_phrase_case_matches(role, with_det, det, head, p);
  };
  // For example, a subject whose determiner and head match no case with a relcl gets relcl = any,
  // so the walk still enters it. An object in the same position gets off, and its relcl parses are
  // only counted.
  auto wants = [&](part_need p) {
    if (matches(p)) return need::drawable;
    return role == 0 ? need::any : need::off;  // the subject's empty case takes the rest
  };
  complement_need c;
  c.relcl = wants(part_need::relcl);
  c.apos = wants(part_need::apos);
  c.none = role == 0 || matches(part_need::none);
  return c;
}

}  // namespace

// An empty alternative succeeds exactly once, so its link goes on the chain without the policy's
// repeat. When it is unwanted or cannot reach an end, what is left out is simply the weight of
// going on from i.
bool grammar_walk::take_empty(std::size_t i, bool wanted, link_kind kind, walk_continuation k) {
  if (wanted && reaches(i)) {
    chain_.push_back({kind, false, {}, {}});
    const bool stop = k(i);
    chain_.pop_back();
    return stop;
  }
  return leave_out(weights_.after_end[i]);
}

// Each head alternative after each result of the determiner, then none.
bool grammar_walk::noun_phrase(std::size_t i, np_need n, walk_continuation k) {
  for (const branch& b : noun_phrase_branches()) {
    // Returning here ends the loop, so the branch without a word has to be the last of its rule.
    // An object cannot be empty; the other needs allow it.
    if (!b.takes_word) return take_empty(i, n != np_need::object, link_kind::no_noun_phrase, k);
    const bool stop = chart_.each_determined_head(i, b, [&](const determined_head& dh) {
      const bool with_det = dh.with_det;
      const std::size_t e = dh.head;
      // A determiner is the word at i itself; without one the class set is empty and the head's
      // classes alone decide the case.
      const class_set det = with_det ? chart_.word(i).classes : class_set{};
      const complement_need cn = complement_for(n, with_det, det, chart_.word(e).classes);
      // The complement starts right after the head: with a determiner at 0 and the head at 1, c is
      // 2.
      const std::size_t c = e + 1;
      if (complement_reaches(c, cn)) {
        chain_link l{link_kind::nounp, with_det, with_det ? word_at(i) : chain_word{}, word_at(e)};
        return push_and_repeat(l, dh.times, [&] { return complement(c, cn, k); });
      }
      // Every way to reach this head combines with every parse from its complement on: 2 ways and
      // a weight of 3 leave out 6.
      return leave_out(mul_counts(dh.times, weights_.complement[c]));
    });
    if (stop) return true;
  }
  return false;
}

// A relcl with a clause, an apos, a relcl of a lone word, then none.
bool grammar_walk::complement(std::size_t i, complement_need n, walk_continuation k) {
  for (const branch& b : complement_branches()) {
    if (!b.takes_word) return take_empty(i, n.none, link_kind::no_complement, k);
    // Skips to the next branch rather than returning, because the empty complement at the end of
    // the list is still possible after the last word.
    if (i >= chart_.size()) continue;
    const word_facts& w = chart_.word(i);
    const parse_count times = w.times(b);
    if (times == 0) continue;
    if (b.builds == production::apos) {
      // A drawable apposition needs a noun phrase of the object's form inside it, and its own word
      // must match as well; with need any, neither is restricted.
      const np_need nn = n.apos == need::drawable ? np_need::object : np_need::any;
      const bool wanted =
          n.apos == need::any || (n.apos == need::drawable && apos_complement_matches(w.classes));
      if (wanted && reaches(noun_ends(i + 1, nn))) {
        const chain_link l{link_kind::apos, false, {}, word_at(i)};
        if (push_and_repeat(l, times, [&] { return noun_phrase(i + 1, nn, k); })) return true;
      } else if (leave_out(mul_counts(times, weights_.noun_phrase[i + 1]))) {
        return true;
      }
      continue;
    }
    const chain_link here{link_kind::relcl, false, {}, word_at(i)};
    if (b.after) {  // with a clause
      verb_need vn = any_verb_phrase;
      if (n.relcl == need::drawable) {
        const bool clause = clause_complement_matches(w.classes);
        // An empty clause is judged as if the word stood alone, a verb or verbp by whether the
        // word can open a clause. A word that matches only as a lone one gives {true, false, off},
        // so just the empty clause is walked.
        vn = {lone_complement_matches(w.classes), clause, clause ? need::drawable : need::off};
      }
      if (n.relcl != need::off && verb_reaches(i + 1, vn)) {
        if (push_and_repeat(here, times, [&] { return verb_phrase(i + 1, vn, k); })) return true;
      } else if (leave_out(mul_counts(times, weights_.verb_phrase[i + 1]))) {
        return true;
      }
      continue;
    }
    // A lone word: its clause is none.
    const bool wanted =
        n.relcl == need::any || (n.relcl == need::drawable && lone_complement_matches(w.classes));
    if (wanted && reaches(i + 1)) {
      // Two links are pushed, the word and an empty verb phrase, so the chain looks the same as
      // after a relcl whose clause came out empty. Only the inner link goes through
      // push_and_repeat; the outer one must be popped by hand, before the stop is passed on.
      chain_.push_back(here);
      const bool stop = push_and_repeat({link_kind::no_verb_phrase, false, {}, {}}, times,
                                        [&] { return k(i + 1); });
      chain_.pop_back();
      if (stop) return true;
    } else if (leave_out(mul_counts(times, weights_.after_end[i + 1]))) {
      return true;
    }
  }
  return false;
}

// verb(W), verbp(W, N), then none.
bool grammar_walk::verb_phrase(std::size_t i, verb_need n, walk_continuation k) {
  for (const branch& b : verb_phrase_branches()) {
    if (!b.takes_word) return take_empty(i, n.none, link_kind::no_verb_phrase, k);
    if (i >= chart_.size()) continue;
    const parse_count times = chart_.word(i).times(b);
    if (times == 0) continue;
    // Without a rule after it the verb ends the phrase, so k runs directly at i + 1; with one, k
    // is handed down to the noun phrase, which calls it at its own end.
    if (!b.after) {
      const chain_link verb{link_kind::verb, false, {}, word_at(i)};
      if (n.verb && reaches(i + 1)) {
        if (push_and_repeat(verb, times, [&] { return k(i + 1); })) return true;
      } else if (leave_out(mul_counts(times, weights_.after_end[i + 1]))) {
        return true;
      }
      continue;
    }
    // The need carries over to the noun phrase: a drawable verbp asks for one of the object's
    // form, otherwise any will do.
    const np_need nn = n.verbp == need::drawable ? np_need::object : np_need::any;
    if (n.verbp != need::off && reaches(noun_ends(i + 1, nn))) {
      const chain_link l{link_kind::verbp, false, {}, word_at(i)};
      if (push_and_repeat(l, times, [&] { return noun_phrase(i + 1, nn, k); })) return true;
    } else if (leave_out(mul_counts(times, weights_.noun_phrase[i + 1]))) {
      return true;
    }
  }
  return false;
}

}  // namespace zv
