#pragma once
// The grammar's depth-first search, shared by the parse enumerator and the
// sentence search. Every rule tries its alternatives in the grammar's order
// and calls its continuation once per result, with the result's links on top
// of a chain that the walk keeps (the phrase and all its descendants,
// top-down). A result's continuation returns true to stop the whole search.
//
// Repeated results are handed to the policy instead of being repeated: where
// a test succeeds k times (a word listed k times, or in several of the
// classes of a combined test), or where consecutive alternatives give the
// same result (a determiner that is both modifier and preposition, a relcl
// word that is both rel and conjunc, a lone complement word that is a
// modifier, a proper noun and a nominal), the rest of the search after that
// point would run k times in a row in exactly the same way. The policy's
// repeat() decides how to run those k copies.
//
// Branches are pruned with the chart: a branch is entered only when some of
// its results pass the filter (any result, or only results that the display
// can draw) and end where the continuation can go on (the `ends` of the
// policy; every rule's end is the end of its last part, so the same set
// applies all the way down). The results that a branch leaves out are
// reported to the policy with their weight (how many complete parses they
// would have led to), for searches that count parses.
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "analysis/grammar_chart.h"
#include "analysis/phrase_chain.h"

namespace zv {

// A non-owning reference to a callable, cheap to pass down a recursion.
template <typename Signature>
class function_ref;

template <typename R, typename... Args>
class function_ref<R(Args...)> {
 public:
  template <typename F, typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, function_ref>>>
  function_ref(F&& f)  // NOLINT: implicit on purpose
      : object_(const_cast<void*>(static_cast<const void*>(&f))),
        call_([](void* o, Args... a) -> R {
          return (*static_cast<std::remove_reference_t<F>*>(o))(std::forward<Args>(a)...);
        }) {}
  R operator()(Args... a) const { return call_(object_, std::forward<Args>(a)...); }

 private:
  void* object_;
  R (*call_)(void*, Args...);
};

using walk_continuation = function_ref<bool(std::size_t end)>;

class walk_policy {
 public:
  virtual ~walk_policy() = default;
  // Runs the k identical copies of `body`; true stops the search.
  virtual bool repeat(parse_count k, function_ref<bool()> body) = 0;
  // Results left out by the filter, with their weight.
  virtual void left_out(parse_count weight) = 0;
  // Whether the search must stop now (after left_out).
  virtual bool halted() const { return false; }
  // Where results may end.
  virtual const end_set& ends() const = 0;
};

// What a noun phrase must be: any result, a drawable subject, a drawable
// object.
enum class np_need : uint8_t { any, subject, object };
enum class need : uint8_t { off, any, drawable };

struct complement_need {
  need relcl = need::any;
  need apos = need::any;
  bool none = true;
};

struct verb_need {
  bool none = true;
  bool verb = true;
  need verbp = need::any;
};

inline constexpr verb_need any_verb_phrase{};
inline constexpr verb_need drawable_verb_part{true, true, need::drawable};

// Weights of left-out results: for each rule and start, the number of
// complete parses its results would lead to, given the number of parses
// that follow each end.
struct walk_weights {
  std::vector<parse_count> after_end;                             // per end
  std::vector<parse_count> noun_phrase, complement, verb_phrase;  // per start

  // Nothing is counted.
  static walk_weights none(const grammar_chart& chart);
  static walk_weights from(const grammar_chart& chart, std::vector<parse_count> after_end);
};

class grammar_walk {
 public:
  // With `distinct`, every tree is given once however many ways the
  // grammar builds it (see distinct_trees_only below), for walks that want
  // the trees and not the parses.
  grammar_walk(const grammar_chart& chart, walk_policy& policy, const walk_weights& weights,
               bool distinct = false)
      : chart_(chart), policy_(policy), weights_(weights), distinct_(distinct) {}

  bool noun_phrase(std::size_t i, np_need n, walk_continuation k);
  bool complement(std::size_t i, complement_need n, walk_continuation k);
  bool verb_phrase(std::size_t i, verb_need n, walk_continuation k);

  std::vector<chain_link>& chain() { return chain_; }

 private:
  bool reaches(const end_set& ends) const { return ends.intersects(policy_.ends()); }
  bool reaches(std::size_t end) const { return policy_.ends().test(end); }
  // Reports left-out results; true when the policy stops the search.
  bool leave_out(parse_count weight) {
    if (weight == 0) return false;
    policy_.left_out(weight);
    return policy_.halted();
  }
  bool push_and_repeat(const chain_link& l, parse_count k, function_ref<bool()> body);
  // The empty alternative of a phrase at word i: taken (a link of `kind`)
  // when `wanted` and the walk can end there, otherwise its results are left
  // out.
  bool take_empty(std::size_t i, bool wanted, link_kind kind, walk_continuation k);
  bool complement_reaches(std::size_t i, complement_need n) const;
  bool verb_reaches(std::size_t i, verb_need n) const;
  const end_set& noun_ends(std::size_t i, np_need n) const;
  chain_word word_at(std::size_t i) const;
  bool clause_word_taken(std::size_t i) const;

  const grammar_chart& chart_;
  walk_policy& policy_;
  const walk_weights& weights_;
  // Two alternatives can build the same tree from the same words: the two
  // heads of a noun phrase (a word both nominal and a modifier after the same
  // determiner result), and a relcl word with no clause (taken as a clause
  // word whose verb phrase is none, or as a lone word). Where the earlier
  // alternative took the word, a distinct walk leaves the later one out: its
  // trees all came before, in the same order, under the same needs.
  bool distinct_ = false;
  std::vector<chain_link> chain_;
};

}  // namespace zv
