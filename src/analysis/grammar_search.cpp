// How the search proceeds: a chart, filled once, holds for every rule and
// start position the set of positions where its results can end, and for
// every item of every alternative the ends that the rest of the alternative
// can reach from each position. The search is then the plain depth-first
// search (alternatives in order, items in order, a word test once per
// success), except that it enters an alternative, or takes an item's
// result, only when what follows can still end where its caller needs: so
// every branch it enters holds a parse, nothing is reordered, and the time
// from one parse to the next is polynomial in the sentence's length. The
// chart takes O(rules x words^2) set operations; the rules that a rule can
// run at its own start are filled before it (grammar::start_order).
#include "analysis/grammar_search.h"

#include <unordered_set>

#include "analysis/grammar_chart.h"
#include "analysis/grammar_walk.h"

namespace zv {
namespace {

class grammar_search_chart {
 public:
  grammar_search_chart(const grammar& g, const lexicon& lex, const std::vector<std::string>& words)
      : g_(g), n_(words.size()), p_(words.size() + 1) {
    successes_.resize(g.tests.size());
    for (std::size_t t = 0; t < g.tests.size(); ++t) {
      successes_[t].resize(n_);
      for (std::size_t i = 0; i < n_; ++i) successes_[t][i] = g.successes(t, lex, words[i]);
    }
    const end_set empty(p_);
    single_.assign(p_, empty);
    for (std::size_t j = 0; j < p_; ++j) single_[j].set(j);
    ends_.assign(g.rules.size(), std::vector<end_set>(p_, empty));
    rest_.resize(g.rules.size());
    for (std::size_t r = 0; r < g.rules.size(); ++r) {
      rest_[r].resize(g.rules[r].alternatives.size());
      for (std::size_t a = 0; a < rest_[r].size(); ++a)
        rest_[r][a].assign(g.rules[r].alternatives[a].items.size() + 1,
                           std::vector<end_set>(p_, empty));
    }
    for (std::size_t i = p_; i-- > 0;)
      for (int pass = 0; pass < 2; ++pass)
        for (const std::size_t r : g.start_order) fill(r, i);
  }

  std::size_t size() const { return n_; }
  std::size_t positions() const { return p_; }
  const end_set& single(std::size_t j) const { return single_[j]; }
  const end_set& ends(std::size_t r, std::size_t i) const { return ends_[r][i]; }
  // Ends of items q.. of the alternative from j.
  const end_set& rest(std::size_t r, std::size_t a, std::size_t q, std::size_t j) const {
    return rest_[r][a][q][j];
  }
  const std::vector<test_success>& successes(std::size_t t, std::size_t i) const {
    return successes_[t][i];
  }

  // Ends of one item from j.
  void item_ends(const grammar::item& it, std::size_t j, end_set& out) const {
    switch (it.what) {
      case grammar::item::kind::rule:
        out |= ends_[it.rule][j];
        return;
      case grammar::item::kind::word:
        if (j < n_ && !successes_[it.test][j].empty()) out.set(j + 1);
        return;
      case grammar::item::kind::more:
        if (j < n_) out.set(j);
        return;
      case grammar::item::kind::end:
        if (j == n_) out.set(j);
        return;
    }
  }

 private:
  // Items run from the last to the first: the rest from item q at i is the
  // union of the rests from q + 1 at each end of item q. A rule that item q
  // runs at i itself is complete when q's prefix can take nothing
  // (start_order); the other rests at i are filled again once every rule
  // is complete at i (the second pass), for the searches that reach them.
  void fill(std::size_t r, std::size_t i) {
    const grammar::rule_def& rule = g_.rules[r];
    for (std::size_t a = 0; a < rule.alternatives.size(); ++a) {
      const auto& items = rule.alternatives[a].items;
      auto& rest = rest_[r][a];
      rest[items.size()][i] = single_[i];
      for (std::size_t q = items.size(); q-- > 0;) {
        end_set here(p_);
        item_ends(items[q], i, here);
        end_set out(p_);
        for (std::size_t m = i; m < p_; ++m)
          if (here.test(m)) out |= rest[q + 1][m];
        rest[q][i] = std::move(out);
      }
      ends_[r][i] |= rest[0][i];
    }
  }

  const grammar& g_;
  std::size_t n_, p_;
  std::vector<std::vector<std::vector<test_success>>> successes_;  // [test][word]
  std::vector<end_set> single_;
  std::vector<std::vector<end_set>> ends_;                            // [rule][start]
  std::vector<std::vector<std::vector<std::vector<end_set>>>> rest_;  // [rule][alt][item][start]
};

using end_continuation = function_ref<bool(std::size_t)>;

// What the walk has taken so far, in order: where a phrase starts, each
// word, where a phrase ends. A complete parse's tree is built from it once.
struct trail_step {
  enum class kind : uint8_t { open, word, close };
  kind what;
  std::size_t rule = 0, alternative = 0;  // open
  std::size_t word = 0;                   // word
  std::string_view took, leaf_label;      // word
};

class grammar_search_walk {
 public:
  grammar_search_walk(const grammar& g, const grammar_search_chart& chart,
                      const std::vector<std::string>& words, const std::vector<int>& columns,
                      bool every_copy)
      : g_(g), chart_(chart), words_(words), columns_(columns), every_copy_(every_copy) {}

  // The results of rule r from i that end in `targets`, in order, each on
  // top of the trail while its continuation runs.
  bool rule(std::size_t r, std::size_t i, const end_set& targets, end_continuation k) {
    const grammar::rule_def& def = g_.rules[r];
    for (std::size_t a = 0; a < def.alternatives.size(); ++a) {
      if (!chart_.rest(r, a, 0, i).intersects(targets)) continue;
      trail_.push_back({trail_step::kind::open, r, a, 0, {}, {}});
      const auto done = [&](std::size_t end) {
        trail_.push_back({trail_step::kind::close, 0, 0, 0, {}, {}});
        const bool stop = k(end);
        trail_.pop_back();
        return stop;
      };
      const bool stop = items(r, a, 0, i, targets, done);
      trail_.pop_back();
      if (stop) return true;
    }
    return false;
  }

  // The tree of the trail, when it holds one whole parse.
  grammar_tree tree() const {
    std::size_t at = 0;
    return grammar_tree{phrase(at)};
  }

 private:
  grammar_node phrase(std::size_t& at) const {
    const trail_step& open = trail_[at++];
    const grammar::rule_def& def = g_.rules[open.rule];
    grammar_node node;
    node.rule = open.rule;
    node.alternative = open.alternative;
    node.name = def.alternatives[open.alternative].name;
    node.label = def.label;
    node.colour = def.colour;
    while (trail_[at].what != trail_step::kind::close) {
      if (trail_[at].what == trail_step::kind::open) {
        node.children.push_back(phrase(at));
        continue;
      }
      const trail_step& w = trail_[at++];
      grammar_node leaf;
      leaf.is_word = true;
      leaf.word = w.word;
      leaf.text = words_[w.word];
      leaf.column = w.word < columns_.size() ? columns_[w.word] : 0;
      leaf.took = std::string(w.took);
      leaf.leaf_label = std::string(w.leaf_label);
      node.children.push_back(std::move(leaf));
    }
    ++at;
    return node;
  }

  bool items(std::size_t r, std::size_t a, std::size_t q, std::size_t j, const end_set& targets,
             end_continuation done) {
    const auto& list = g_.rules[r].alternatives[a].items;
    if (q == list.size()) return done(j);
    const grammar::item& it = list[q];
    auto next = [&](std::size_t m) { return items(r, a, q + 1, m, targets, done); };
    auto goes_on = [&](std::size_t m) { return chart_.rest(r, a, q + 1, m).intersects(targets); };
    switch (it.what) {
      case grammar::item::kind::more:
      case grammar::item::kind::end:
        return goes_on(j) && next(j);  // the chart holds whether the look-ahead passes
      case grammar::item::kind::word: {
        if (j >= chart_.size() || !goes_on(j + 1)) return false;
        for (const test_success& s : chart_.successes(it.test, j)) {
          const long copies = every_copy_ ? s.times : 1;
          for (long c = 0; c < copies; ++c) {
            trail_.push_back({trail_step::kind::word, 0, 0, j, s.took, it.leaf_label});
            const bool stop = next(j + 1);
            trail_.pop_back();
            if (stop) return true;
          }
        }
        return false;
      }
      case grammar::item::kind::rule: {
        end_set wanted(chart_.positions());
        const end_set& can = chart_.ends(it.rule, j);
        for (std::size_t m = j; m < chart_.positions(); ++m)
          if (can.test(m) && goes_on(m)) wanted.set(m);
        if (!wanted.any()) return false;
        return rule(it.rule, j, wanted, next);
      }
    }
    return false;
  }

  const grammar& g_;
  const grammar_search_chart& chart_;
  const std::vector<std::string>& words_;
  const std::vector<int>& columns_;
  bool every_copy_;
  std::vector<trail_step> trail_;
};

bool walk_parses(const grammar& g, const lexicon& lex, const std::vector<std::string>& words,
                 const std::vector<int>& columns, bool every_copy,
                 const std::function<bool(grammar_tree&&)>& on_parse) {
  const grammar_search_chart chart(g, lex, words);
  grammar_search_walk walk(g, chart, words, columns, every_copy);
  return walk.rule(0, 0, chart.single(chart.size()),
                   [&](std::size_t) { return on_parse(walk.tree()); });
}

}  // namespace

bool each_grammar_parse(const grammar& g, const lexicon& lex, const std::vector<std::string>& words,
                        const std::vector<int>& columns,
                        const std::function<bool(const grammar_tree&)>& on_parse) {
  return walk_parses(g, lex, words, columns, true, [&](grammar_tree&& t) { return on_parse(t); });
}

std::optional<grammar_tree> first_grammar_parse(const grammar& g, const lexicon& lex,
                                                const std::vector<std::string>& words,
                                                const std::vector<int>& columns) {
  std::optional<grammar_tree> first;
  walk_parses(g, lex, words, columns, false, [&](grammar_tree&& t) {
    first = std::move(t);
    return true;
  });
  return first;
}

void each_distinct_grammar_parse(const grammar& g, const lexicon& lex,
                                 const std::vector<std::string>& words,
                                 const std::vector<int>& columns,
                                 const std::function<bool(grammar_tree&&)>& each,
                                 const std::function<bool()>& give_up) {
  std::unordered_set<std::string> seen;
  walk_parses(g, lex, words, columns, false, [&](grammar_tree&& t) {
    if (give_up()) return true;
    if (!seen.insert(to_quoted_brackets(t)).second) return false;
    return each(std::move(t));
  });
}

}  // namespace zv
