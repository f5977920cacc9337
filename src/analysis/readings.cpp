// The search is the grammar's own walk, pruned by the chart to drawable
// results: subjects that can be drawn and end where a drawable verb part
// runs to the last word, then, for each such subject, those verb parts.
// Every branch the walk enters holds a drawable parse, so each reading
// costs a walk down one branch, however many parses the sentence has.
// Where a test succeeds several times the copies give the same trees, so
// one copy is walked; where two alternatives build the same tree from the
// same words (the two heads of a noun phrase, a relcl word with no clause
// taken as a clause word or as a lone word) the walk takes only the first
// (grammar_walk's distinct walk), so every tree comes once, at its first
// place, and the time from one reading to the next stays polynomial in the
// sentence's length. The digests of the trees given are kept all the same,
// as a guard.
#include "analysis/readings.h"

#include <cstdint>
#include <functional>
#include <string_view>
#include <unordered_set>

#include "analysis/grammar_chart.h"
#include "analysis/grammar_walk.h"
#include "analysis/tree_display.h"

namespace zv {
namespace {

class one_copy : public walk_policy {
 public:
  explicit one_copy(const end_set& ends) : ends_(ends) {}
  bool repeat(parse_count, function_ref<bool()> body) override { return body(); }
  void left_out(parse_count) override {}
  const end_set& ends() const override { return ends_; }

 private:
  const end_set& ends_;
};

// Two unrelated 64-bit hashes of a tree's text (FNV-1a and the library's),
// in place of the text itself, which for a million readings of a long
// sentence would take hundreds of megabytes. Were they random, two of a
// million different trees would share both with a chance of about 10^-27
// (and one of them would be left out).
struct digest {
  std::uint64_t a, b;
  friend bool operator==(const digest&, const digest&) = default;
};

struct digest_hash {
  std::size_t operator()(const digest& d) const { return static_cast<std::size_t>(d.a); }
};

digest digest_of(std::string_view text) {
  std::uint64_t fnv = 14695981039346656037u;
  for (const char ch : text) {
    fnv ^= static_cast<unsigned char>(ch);
    fnv *= 1099511628211u;
  }
  return {fnv, static_cast<std::uint64_t>(std::hash<std::string_view>{}(text))};
}

}  // namespace

void for_each_drawable_reading(const lexicon& lex, const std::vector<std::string>& words,
                               const std::vector<int>& columns,
                               const std::function<bool(sentence&&)>& each,
                               const std::function<bool()>& give_up) {
  const grammar_chart chart(lex, words, columns);
  const std::size_t n = chart.size();
  end_set subject_ends(chart.positions());
  for (std::size_t j = 0; j <= n; ++j)
    if (chart.verb_part_ends(j).test(n)) subject_ends.set(j);
  const walk_weights none = walk_weights::none(chart);
  std::unordered_set<digest, digest_hash> seen;

  one_copy subjects(subject_ends);
  grammar_walk subject_walk(chart, subjects, none, true);
  subject_walk.noun_phrase(0, np_need::subject, [&](std::size_t j) {
    one_copy verb_parts(chart.single(n));
    grammar_walk verb_walk(chart, verb_parts, none, true);
    return verb_walk.verb_phrase(j, drawable_verb_part, [&](std::size_t) {
      if (give_up()) return true;
      if (!chain_tree_is_drawable(4, 0, subject_walk.chain(), verb_walk.chain())) return false;
      sentence s =
          tree::sent(noun_phrase_of(subject_walk.chain()), verb_phrase_of(verb_walk.chain()));
      if (!seen.insert(digest_of(to_quoted_brackets(s))).second) return false;
      return each(std::move(s));
    });
  });
}

std::vector<sentence> drawable_readings(const lexicon& lex, const std::vector<std::string>& words,
                                        const std::vector<int>& columns, std::size_t most) {
  std::vector<sentence> readings;
  if (most == 0) return readings;
  for_each_drawable_reading(
      lex, words, columns,
      [&](sentence&& s) {
        readings.push_back(std::move(s));
        return readings.size() >= most;
      },
      [] { return false; });
  return readings;
}

}  // namespace zv
