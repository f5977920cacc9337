// The parses come in depth-first order: parse_sentence takes each subject
// in the order the noun-phrase rule gives them and, for each, each verb part
// over the words left; each rule tries its alternatives in order and, within
// an alternative, follows the order in which the rules it calls give their
// results. When the continuation (the rest of the sentence) fails, the most
// recent rule with an untried alternative goes on with it.
//
// The walk leaves out every branch that cannot end where the rest of the
// sentence can go on, so no parse is lost and none is reordered; what the
// plain search would find k times over (a test that succeeds k times) is
// handed on k times, one after the other, as the plain search does.
#include "analysis/grammar.h"

#include "analysis/grammar_chart.h"
#include "analysis/grammar_walk.h"

namespace zv {
namespace {

class every_copy : public walk_policy {
 public:
  explicit every_copy(const end_set& ends) : ends_(&ends) {}
  bool repeat(parse_count k, function_ref<bool()> body) override {
    for (parse_count i = 0; i < k; ++i)
      if (body()) return true;
    return false;
  }
  void left_out(parse_count) override {}
  const end_set& ends() const override { return *ends_; }
  void set_ends(const end_set& e) { ends_ = &e; }

 private:
  const end_set* ends_;
};

}  // namespace

bool parse_sentence(const lexicon& lex, const std::vector<std::string>& words,
                    const std::vector<int>& columns,
                    const std::function<bool(const sentence&)>& on_parse) {
  const grammar_chart chart(lex, words, columns);
  const std::size_t n = chart.size();
  end_set subject_ends(chart.positions());
  for (std::size_t j = 0; j <= n; ++j)
    if (chart.verb_phrase_ends(j).test(n)) subject_ends.set(j);
  const end_set& sentence_end = chart.single(n);
  every_copy policy(subject_ends);
  const walk_weights weights = walk_weights::none(chart);
  grammar_walk walk(chart, policy, weights);
  return walk.noun_phrase(0, np_need::any, [&](std::size_t j) {
    const std::size_t subject_links = walk.chain().size();
    policy.set_ends(sentence_end);
    const bool stop = walk.verb_phrase(j, any_verb_phrase, [&](std::size_t) {
      const chain_view all(walk.chain());
      return on_parse(tree::sent(noun_phrase_of(all.first(subject_links)),
                                 verb_phrase_of(all.subspan(subject_links))));
    });
    policy.set_ends(subject_ends);
    return stop;
  });
}

}  // namespace zv
