// Time to the answer of the sentence analysis (a drawn tree, or the
// outcome that the sentence is not recognised) on adversarial lines, against
// the plain depth-first search on the sizes where that finishes.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "analysis/builtin_grammars.h"
#include "analysis/grammar_search.h"
#include "analysis/readings.h"
#include "analysis/sentence_search.h"
#include "lexicon/tokenizer.h"
#include "support/plain_search.h"

namespace zv {
namespace {

const std::vector<std::string> letters = {"a", "b", "c", "d", "e", "f", "g", "h", "i",
                                          "j", "k", "l", "m", "n", "o", "p", "q", "r",
                                          "s", "t", "u", "v", "w", "x", "y", "z"};

// Every letter in every class, each entry listed `times` times, among
// `filler` other entries.
lexicon every_class_lexicon(int times, int filler) {
  lexicon lex;
  for (int k = 0; k < filler; ++k)
    lex.add_fact(all_word_classes[static_cast<std::size_t>(k % word_class_count)],
                 "mot" + std::to_string(k));
  for (const word_class c : all_word_classes)
    for (const std::string& w : letters)
      for (int t = 0; t < times; ++t) lex.add_fact(c, w);
  return lex;
}

// `known` one-letter words followed by `tail` (an unknown word, a
// preposition, or nothing).
std::string line_of(int known, const std::string& tail) {
  std::string line;
  for (int k = 0; k < known; ++k)
    line += letters[static_cast<std::size_t>(k) % letters.size()] + " ";
  return line + tail;
}

void run_fast(benchmark::State& state, const lexicon& lex, const std::string& line) {
  const word_split s = split_words(line);
  const std::string label = " " + line + " ";
  analysis_outcome out;
  for (auto _ : state) {
    grid_canvas g(23, 78);
    out = analyse_words(g, lex, s.words, s.columns, label);
    benchmark::DoNotOptimize(out.recognised);
  }
  state.counters["words"] = static_cast<double>(s.words.size());
  state.counters["recognised"] = out.recognised;
  state.counters["failed_drawings"] = static_cast<double>(out.undrawable_drawn);
}

void run_plain(benchmark::State& state, const lexicon& lex, const std::string& line) {
  const word_split s = split_words(line);
  const std::string label = " " + line + " ";
  for (auto _ : state) {
    grid_canvas g(23, 78);
    const auto out = testing::plain_analyse(g, lex, s.words, s.columns, label);
    benchmark::DoNotOptimize(out.recognised);
  }
  state.counters["words"] = static_cast<double>(s.words.size());
}

const lexicon& every_class_once() {
  static const lexicon lex = every_class_lexicon(1, 0);
  return lex;
}
const lexicon& every_class_fifty_times() {
  static const lexicon lex = every_class_lexicon(50, 1000000);
  return lex;
}
const lexicon& with_preposition(int times) {
  static const lexicon once = [] {
    lexicon l = every_class_lexicon(1, 0);
    l.add_fact(word_class::prepos, "de");
    return l;
  }();
  static const lexicon fifty = [] {
    lexicon l = every_class_lexicon(50, 1000000);
    l.add_fact(word_class::prepos, "de");
    return l;
  }();
  return times == 1 ? once : fifty;
}

// 63 words in every class, then an unknown word: no parse at all.
void BM_EveryClassLastUnknown(benchmark::State& state) {
  run_fast(state, every_class_once(), line_of(static_cast<int>(state.range(0)), "zz"));
}
void BM_EveryClassLastUnknown_Plain(benchmark::State& state) {
  run_plain(state, every_class_once(), line_of(static_cast<int>(state.range(0)), "zz"));
}
// The same in a lexicon of a million entries, every entry listed fifty times.
void BM_FiftyTimesLastUnknown(benchmark::State& state) {
  run_fast(state, every_class_fifty_times(), line_of(static_cast<int>(state.range(0)), "zz"));
}
void BM_FiftyTimesLastUnknown_Plain(benchmark::State& state) {
  run_plain(state, every_class_fifty_times(), line_of(static_cast<int>(state.range(0)), "zz"));
}
// Words in every class, ending with a preposition that has nothing after it:
// every parse fails to draw.
void BM_NoParseDrawable(benchmark::State& state) {
  run_fast(state, with_preposition(1), line_of(static_cast<int>(state.range(0)), "de"));
}
void BM_NoParseDrawable_Plain(benchmark::State& state) {
  run_plain(state, with_preposition(1), line_of(static_cast<int>(state.range(0)), "de"));
}
void BM_FiftyTimesNoParseDrawable(benchmark::State& state) {
  run_fast(state, with_preposition(50), line_of(static_cast<int>(state.range(0)), "de"));
}
// Words in every class, listed fifty times: the first parse draws.
void BM_EveryClassRecognised(benchmark::State& state) {
  run_fast(state, every_class_fifty_times(), line_of(static_cast<int>(state.range(0)), ""));
}

// Words in every class, then a verb, a noun and a preposition of one class
// each: every subject over the first words is followed by one verb part, and
// that one cannot be drawn, so each of the 10,000 failed drawings has a
// subject of its own.
const lexicon& with_undrawable_tail(int times) {
  static const auto make = [](int t) {
    lexicon l = every_class_lexicon(t, t == 1 ? 0 : 1000000);
    l.add_fact(word_class::verb, "veu");
    l.add_fact(word_class::sust, "casa");
    l.add_fact(word_class::prepos, "de");
    return l;
  };
  static const lexicon once = make(1), fifty = make(50);
  return times == 1 ? once : fifty;
}
// The same with words each in one class of every test (sust, rel, verb, and
// adj for the second set), so that no test repeats and every subject is a
// result of its own.
const lexicon& single_tests(int set) {
  static const auto make = [](std::vector<word_class> classes) {
    lexicon l;
    for (const std::string& w : letters)
      for (const word_class c : classes) l.add_fact(c, w);
    l.add_fact(word_class::verb, "veu");
    l.add_fact(word_class::sust, "casa");
    l.add_fact(word_class::prepos, "de");
    return l;
  };
  static const lexicon a = make({word_class::sust, word_class::rel, word_class::verb});
  static const lexicon b =
      make({word_class::sust, word_class::adj, word_class::rel, word_class::verb});
  return set == 0 ? a : b;
}
void BM_SingleTestsOneFailedVerbPart(benchmark::State& state) {
  run_fast(state, single_tests(static_cast<int>(state.range(1))),
           line_of(static_cast<int>(state.range(0)), "veu casa de"));
}
void BM_ManySubjectsOneFailedVerbPart(benchmark::State& state) {
  run_fast(state, with_undrawable_tail(static_cast<int>(state.range(1))),
           line_of(static_cast<int>(state.range(0)), "veu casa de"));
}

const lexicon& example_lexicon() {
  static const lexicon lex = [] {
    lexicon l;
    l.add_fact(word_class::art, "el");
    l.add_fact(word_class::adj, "meu");
    l.add_fact(word_class::adj, "seu");
    l.add_fact(word_class::sust, "avi");
    l.add_fact(word_class::sust, "abric");
    l.add_fact(word_class::verb, "agafa");
    return l;
  }();
  return lex;
}
void BM_WorkedExample(benchmark::State& state) {
  run_fast(state, example_lexicon(), "el meu avi agafa el seu abric");
}
void BM_WorkedExample_Plain(benchmark::State& state) {
  run_plain(state, example_lexicon(), "el meu avi agafa el seu abric");
}

BENCHMARK(BM_WorkedExample)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WorkedExample_Plain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EveryClassLastUnknown)
    ->Arg(2)
    ->Arg(3)
    ->Arg(4)
    ->Arg(5)
    ->Arg(63)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EveryClassLastUnknown_Plain)
    ->Arg(2)
    ->Arg(3)
    ->Arg(4)
    ->Arg(5)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FiftyTimesLastUnknown)->Arg(1)->Arg(2)->Arg(63)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FiftyTimesLastUnknown_Plain)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NoParseDrawable)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Arg(10)
    ->Arg(63)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NoParseDrawable_Plain)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FiftyTimesNoParseDrawable)->Arg(1)->Arg(3)->Arg(63)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ManySubjectsOneFailedVerbPart)
    ->Args({4, 1})
    ->Args({12, 1})
    ->Args({30, 1})
    ->Args({58, 1})
    ->Args({58, 50})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SingleTestsOneFailedVerbPart)
    ->Args({12, 0})
    ->Args({58, 0})
    ->Args({12, 1})
    ->Args({13, 1})
    ->Args({14, 1})
    ->Args({15, 1})
    ->Args({16, 1})
    ->Args({58, 1})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EveryClassRecognised)->Arg(8)->Arg(64)->Unit(benchmark::kMicrosecond);

// Every distinct drawable reading (up to state.range(1)) of a line of
// state.range(0) words, each of the 26 letters in sust, adj, rel and verb:
// every noun phrase's head is both nominal and a modifier, and every word
// after a head both a clause word and a lone word, so the parses outnumber
// the readings many times over.
const lexicon& four_classes() {
  static const lexicon lex = [] {
    lexicon l;
    for (const std::string& w : letters)
      for (const word_class c :
           {word_class::sust, word_class::adj, word_class::rel, word_class::verb})
        l.add_fact(c, w);
    return l;
  }();
  return lex;
}
void BM_AllReadings(benchmark::State& state) {
  const word_split s = split_words(line_of(static_cast<int>(state.range(0)), ""));
  const auto most = static_cast<std::size_t>(state.range(1));
  std::size_t found = 0;
  for (auto _ : state) {
    found = drawable_readings(four_classes(), s.words, s.columns, most).size();
    benchmark::DoNotOptimize(found);
  }
  state.counters["words"] = static_cast<double>(s.words.size());
  state.counters["readings"] = static_cast<double>(found);
}
// The search of any grammar (here the default one, read from its file) to
// its first parse, on the lines above: every letter in every class, ending
// with an unknown word (no parse) or not.
void BM_AnyGrammarFirstParse(benchmark::State& state) {
  const lexicon& lex = state.range(1) == 1 ? every_class_once() : every_class_fifty_times();
  const word_split s =
      split_words(line_of(static_cast<int>(state.range(0)), state.range(2) == 1 ? "zz" : ""));
  bool found = false;
  for (auto _ : state) {
    found = first_grammar_parse(default_grammar(), lex, s.words, s.columns).has_value();
    benchmark::DoNotOptimize(found);
  }
  state.counters["words"] = static_cast<double>(s.words.size());
  state.counters["recognised"] = found;
}
BENCHMARK(BM_AnyGrammarFirstParse)
    ->Args({63, 1, 1})
    ->Args({63, 50, 1})
    ->Args({8, 50, 0})
    ->Args({63, 50, 0})
    ->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_AllReadings)
    ->Args({4, 1000000})
    ->Args({6, 1000000})
    ->Args({8, 1000000})
    ->Args({12, 1000000})
    ->Args({16, 1000000})
    ->Args({63, 100})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zv

BENCHMARK_MAIN();
