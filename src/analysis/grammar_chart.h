#pragma once
// What the grammar can do on every run of words of one sentence, computed
// once from the words' classes: for each rule and start position, the set
// of positions where its results can end (all results, or only results that
// the tree display can draw), and how many results (counted with their
// repetitions: a test succeeds once per equal lexicon entry) cover each run.
// Searches use it to leave out every branch that cannot use all the words.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/grammar_rules.h"
#include "lexicon/lexicon.h"
#include "lexicon/word_classes.h"

namespace zv {

// Counts of results and parses; they saturate instead of wrapping.
using parse_count = uint64_t;
inline constexpr parse_count count_cap = parse_count{1} << 62;
inline parse_count add_counts(parse_count a, parse_count b) {
  return a + b >= count_cap ? count_cap : a + b;
}
inline parse_count mul_counts(parse_count a, parse_count b) {
  parse_count product = 0;
  if (__builtin_mul_overflow(a, b, &product) || product >= count_cap) return count_cap;
  return product;
}

// A set of word positions 0..n.
class end_set {
 public:
  end_set() = default;
  explicit end_set(std::size_t positions) : bits_((positions + 63) / 64, 0) {}
  void set(std::size_t j) { bits_[j / 64] |= uint64_t{1} << (j % 64); }
  bool test(std::size_t j) const {
    return j / 64 < bits_.size() && ((bits_[j / 64] >> (j % 64)) & 1);
  }
  end_set& operator|=(const end_set& o) {
    for (std::size_t k = 0; k < bits_.size(); ++k) bits_[k] |= o.bits_[k];
    return *this;
  }
  bool intersects(const end_set& o) const {
    for (std::size_t k = 0; k < bits_.size(); ++k)
      if (bits_[k] & o.bits_[k]) return true;
    return false;
  }
  bool any() const {
    for (const uint64_t b : bits_)
      if (b) return true;
    return false;
  }

 private:
  std::vector<uint64_t> bits_;
};

// One word of the sentence: its text, column, classes and how many times the
// test of each branch of the grammar succeeds on it.
struct word_facts {
  std::string_view text;
  int column = 0;
  class_set classes;
  std::array<parse_count, most_branches> branch_times{};
  parse_count times(const branch& b) const { return branch_times[b.index]; }
};

// A noun phrase's head after one result of the determiner.
struct determined_head {
  bool with_det;      // the determiner took the phrase's first word
  std::size_t head;   // the head's word
  parse_count times;  // how often the determiner and the head's test succeed together
};

// The complement's results come in three groups: relcl (with a clause, or a
// lone word), apos, and none.
class grammar_chart {
 public:
  grammar_chart(const lexicon& lex, const std::vector<std::string>& words,
                const std::vector<int>& columns);

  std::size_t size() const { return facts_.size(); }
  const word_facts& word(std::size_t i) const { return facts_[i]; }
  std::size_t positions() const { return facts_.size() + 1; }

  // Ends of all results from position i.
  const end_set& noun_phrase_ends(std::size_t i) const { return np_any_[i]; }
  const end_set& verb_phrase_ends(std::size_t i) const { return vp_any_[i]; }
  // Ends of results that the display can draw: a subject (on the first level
  // below the root), an object, a verb part on the first level, a clause.
  const end_set& subject_ends(std::size_t i) const { return np_subject_[i]; }
  const end_set& object_ends(std::size_t i) const { return np_object_[i]; }
  const end_set& verb_part_ends(std::size_t i) const { return vp_first_[i]; }
  const end_set& clause_ends(std::size_t i) const { return vp_clause_[i]; }
  // Complement groups: all results, or drawable ones.
  const end_set& relcl_ends(std::size_t i, bool drawable) const {
    return drawable ? c_relcl_draw_[i] : c_relcl_any_[i];
  }
  const end_set& apos_ends(std::size_t i, bool drawable) const {
    return drawable ? c_apos_draw_[i] : c_apos_any_[i];
  }
  // Verb-phrase groups: verbp results, all or with a drawable object.
  const end_set& verbp_ends(std::size_t i, bool drawable) const {
    return drawable ? vp_verbp_draw_[i] : vp_verbp_any_[i];
  }
  const end_set& single(std::size_t j) const { return single_[j]; }

  // For every start position, the number of complete parses that the
  // results of each rule lead to, when `after_end[j]` parses follow a
  // result that ends at j (each result counted with its repetitions).
  struct weights {
    std::vector<parse_count> noun_phrase, complement, verb_phrase;
  };
  weights weigh(const std::vector<parse_count>& after_end) const;

  // Each result of the determiner at word i, in the grammar's order, that
  // leaves a head word on which the test of noun-phrase branch `b`
  // succeeds: `each(determined_head)` for each, until it returns true.
  // True when it did.
  template <typename Each>
  bool each_determined_head(std::size_t i, const branch& b, Each&& each) const;

 private:
  void compute(std::size_t i);
  // Ends of all results of a rule from position j.
  const end_set& any_ends(rule r, std::size_t j) const;
  // Ends of the results of a rule that follows a word (the object of a verbp
  // or an apos, the clause of a relcl): all, or those the display can draw.
  const end_set& ends_after_word(rule r, std::size_t j, bool drawable) const;

  std::vector<word_facts> facts_;
  std::vector<end_set> single_;
  std::vector<end_set> np_any_, np_subject_, np_object_;
  std::vector<end_set> c_relcl_any_, c_relcl_draw_, c_apos_any_, c_apos_draw_, c_any_;
  std::vector<end_set> vp_any_, vp_first_, vp_clause_, vp_verbp_any_, vp_verbp_draw_;
};

template <typename Each>
bool grammar_chart::each_determined_head(std::size_t i, const branch& b, Each&& each) const {
  for (const branch& d : determiner_branches()) {
    const bool with_det = d.takes_word;
    const std::size_t e = i + (with_det ? 1 : 0);
    if (e >= size()) continue;  // the determiner leaves the head's word
    const parse_count det_times = with_det ? facts_[i].times(d) : 1;
    const parse_count times = mul_counts(det_times, facts_[e].times(b));
    if (times == 0) continue;
    if (each(determined_head{with_det, e, times})) return true;
  }
  return false;
}

}  // namespace zv
