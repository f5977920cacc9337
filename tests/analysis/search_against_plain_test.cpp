// The fast search, the parse enumerator and the tree display against the
// plain depth-first reference, on random small lexicons and sentences.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>

#include "analysis/grammar.h"
#include "analysis/readings.h"
#include "analysis/sentence_search.h"
#include "analysis/tree_display.h"
#include "grid/open_canvas.h"
#include "lexicon/tokenizer.h"
#include "support/analysis_fixtures.h"
#include "support/plain_search.h"
#include "support/screen_dump.h"

namespace zv {
namespace {

using testing::analysis_canvas;
using testing::dump_characters;

struct random_case {
  lexicon lex;
  std::vector<std::string> words;
  std::vector<int> columns;
  std::string line;
};

// A handful of words, each in a few random classes, some listed twice; the
// reflexive pronouns take part so that K3 is reached.
random_case make_case(std::mt19937& rng, int max_words) {
  static const std::vector<std::string> pool = {"a", "bo", "es", "dit", "li", "fum", "g"};
  random_case rc;
  std::uniform_int_distribution<int> classes_of_word(0, 5), extra(0, 3);
  // Prepositions, articles and verbs make most of the parses that cannot be drawn.
  std::discrete_distribution<int> any_class({2, 1, 1, 2, 3, 2, 2, 2, 4, 3});
  for (std::size_t w = 0; w + 1 < pool.size(); ++w) {  // the last word stays unknown
    const int k = classes_of_word(rng);
    for (int i = 0; i < k; ++i) {
      const auto c = static_cast<word_class>(any_class(rng));
      rc.lex.add_fact(c, pool[w]);
      if (extra(rng) == 0) rc.lex.add_fact(c, pool[w]);
    }
  }
  std::uniform_int_distribution<int> length(0, max_words);
  std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
  std::uniform_int_distribution<int> unknown(0, 30);
  const int n = length(rng);
  for (int i = 0; i < n; ++i) {
    std::size_t w = pick(rng);
    if (w + 1 == pool.size() && unknown(rng) != 0) w = 0;
    rc.line += (i ? " " : "") + pool[w];
  }
  // A word that is only a preposition, somewhere: prepositions that take an
  // empty or undrawable object make many parses that cannot be drawn.
  if (std::uniform_int_distribution<int>(0, 2)(rng) == 0) {
    rc.lex.add_fact(word_class::prepos, "s");
    const auto at = std::uniform_int_distribution<std::size_t>(0, rc.line.size())(rng);
    std::size_t blank = rc.line.find(' ', at);
    if (blank == std::string::npos) blank = rc.line.size();
    rc.line.insert(blank, " s");
  }
  const word_split s = split_words(rc.line);
  rc.words = s.words;
  rc.columns = s.columns;
  return rc;
}

std::string describe(const random_case& rc) { return "sentence: \"" + rc.line + "\""; }

TEST(SearchAgainstPlain, SameScreenAndOutcomeOnRandomSentences) {
  std::mt19937 rng(20261222);
  int recognised = 0, with_failed_drawings = 0, cut_by_limit = 0;
  for (int round = 0; round < 2500; ++round) {
    const random_case rc = make_case(rng, 6);
    for (const long limit : {10000L, 0L, 1L, 2L, 3L, 5L, 11L}) {
      grid_canvas plain = analysis_canvas(), fast = analysis_canvas();
      const std::string label = " " + rc.line + " ";
      const auto expected =
          testing::plain_analyse(plain, rc.lex, rc.words, rc.columns, label, limit);
      const auto got = analyse_words(fast, rc.lex, rc.words, rc.columns, label, limit);
      ASSERT_EQ(got.recognised, expected.recognised) << describe(rc) << " limit " << limit;
      ASSERT_EQ(got.undrawable_drawn, expected.undrawable_drawn)
          << describe(rc) << " limit " << limit;
      if (expected.tree) {
        ASSERT_TRUE(got.tree.has_value());
        ASSERT_EQ(to_brackets(*got.tree), to_brackets(*expected.tree)) << describe(rc);
      }
      ASSERT_TRUE(testing::same_cells(fast, plain))
          << describe(rc) << " limit " << limit << "\nplain:\n"
          << dump_characters(plain) << "fast:\n"
          << dump_characters(fast);
      if (limit == 10000) {
        recognised += expected.recognised;
        with_failed_drawings += expected.undrawable_drawn > 0;
      }
      if (limit == 3 && expected.undrawable_drawn == 3) ++cut_by_limit;
    }
  }
  // The random cases must reach both outcomes and failed drawings.
  EXPECT_GT(recognised, 300);
  EXPECT_GT(with_failed_drawings, 150);
  EXPECT_GT(cut_by_limit, 100);
  std::printf("recognised %d, with failed drawings %d, cut by a limit of 3: %d\n", recognised,
              with_failed_drawings, cut_by_limit);
}

// On a canvas without edges (the command line's whole tree) the search must
// still leave what drawing every parse in turn leaves, now also below row 22
// and right of column 75, where failed drawings that the window cuts apart
// differ. Chains of relative clauses reach those rows; words of random
// classes and a tail that cannot be drawn make the failed drawings.
TEST(SearchAgainstPlain, SameWholeCanvasOnDeepRandomSentences) {
  std::mt19937 rng(20261224);
  const std::vector<word_class> kinds = {word_class::sust,  word_class::adj,    word_class::rel,
                                         word_class::verb,  word_class::prepos, word_class::art,
                                         word_class::propio};
  const std::vector<std::string> chunks = {"que veu la casa", "que veu la casa", "que veu a",
                                           "que a la casa",   "que veu b casa",  "de la casa"};
  const std::vector<std::string> tails = {"", "", "veu", "veu de", "de", "veu la casa", "a b"};
  std::uniform_int_distribution<int> length(2, 5), coin(0, 1);
  int below_the_window = 0, failed_below = 0;
  for (int round = 0; round < 6000; ++round) {
    lexicon lex;
    for (const char* w : {"a", "b"})
      for (const word_class k : kinds)
        if (coin(rng) && coin(rng)) lex.add_fact(k, w);
    lex.add_fact(word_class::verb, "veu");
    lex.add_fact(word_class::sust, "casa");
    lex.add_fact(word_class::prepos, "de");
    lex.add_fact(word_class::art, "la");
    lex.add_fact(word_class::rel, "que");
    std::string line = coin(rng) ? "la casa " : "a ";
    for (int k = length(rng); k > 0; --k) line += chunks[rng() % chunks.size()] + " ";
    line += tails[rng() % tails.size()];
    const word_split split = split_words(line);
    for (const long limit : {10000L, 3L}) {
      open_canvas plain, fast;
      const auto expected =
          testing::plain_analyse(plain, lex, split.words, split.columns, line, limit);
      const auto got = analyse_words(fast, lex, split.words, split.columns, line, limit);
      ASSERT_EQ(got.recognised, expected.recognised) << line << " limit " << limit;
      if (expected.tree) {
        ASSERT_TRUE(got.tree.has_value());
        ASSERT_EQ(to_brackets(*got.tree), to_brackets(*expected.tree)) << line;
      }
      int left_plain = 0, left_fast = 0;
      const grid_canvas p = plain.grid(left_plain), f = fast.grid(left_fast);
      ASSERT_EQ(left_fast, left_plain) << line;
      ASSERT_TRUE(testing::same_cells(f, p)) << line << " limit " << limit << "\nplain:\n"
                                             << dump_characters(p) << "fast:\n"
                                             << dump_characters(f);
      if (limit == 10000 && p.rows() > 23) {
        ++below_the_window;
        failed_below += expected.undrawable_drawn > 0;
      }
    }
  }
  EXPECT_GT(below_the_window, 300);
  EXPECT_GT(failed_below, 30);
  std::printf("drawings below the window: %d, with failed drawings: %d\n", below_the_window,
              failed_below);
}

// Every reading (--all): the distinct parses that can be drawn, in the order
// in which the plain enumeration first gives them, cut at the count asked.
TEST(SearchAgainstPlain, DrawableReadingsAreTheFirstDistinctDrawableParses) {
  std::mt19937 rng(4242);
  int ambiguous = 0;
  for (int round = 0; round < 2000; ++round) {
    const random_case rc = make_case(rng, 6);
    std::vector<std::string> expected;
    long parses = 0;
    testing::plain_parses(rc.lex, rc.words, rc.columns, [&](const sentence& t) {
      const std::string b = to_brackets(t);
      if (tree_is_drawable(rc.lex, t) &&
          std::find(expected.begin(), expected.end(), b) == expected.end())
        expected.push_back(b);
      return ++parses >= 100000;
    });
    if (parses >= 100000) continue;
    for (const std::size_t most : {std::size_t{1}, std::size_t{3}, std::size_t{50}}) {
      std::vector<std::string> got;
      for (const sentence& t : drawable_readings(rc.lex, rc.words, rc.columns, most))
        got.push_back(to_brackets(t));
      std::vector<std::string> want(expected.begin(),
                                    expected.begin() + std::min(most, expected.size()));
      ASSERT_EQ(got, want) << describe(rc) << " at most " << most;
    }
    ambiguous += expected.size() > 1;
  }
  EXPECT_GT(ambiguous, 200);
}

// Words in several of sust, adj, rel, verb, prepos and conjunc, so that two
// alternatives often build the same tree (a head both nominal and a
// modifier, a word after the head both a clause word and a lone word), in
// sentences long enough for such trees to nest: the readings are still the
// plain search's first distinct drawable parses, in its order.
TEST(SearchAgainstPlain, ReadingsOfWordsInManyClassesComeOnceInThePlainOrder) {
  std::mt19937 rng(2121);
  // (Cases with more than 2,000 parses are left out: the plain search
  // would take too long.)
  const std::vector<word_class> kinds = {word_class::sust, word_class::adj,    word_class::rel,
                                         word_class::verb, word_class::prepos, word_class::conjunc,
                                         word_class::art,  word_class::propio};
  std::uniform_int_distribution<int> length(3, 7), coin(0, 2);
  int compared = 0, many = 0;
  for (int round = 0; round < 60; ++round) {
    lexicon lex;
    for (const char* w : {"a", "b", "c"})
      for (const word_class k : kinds)
        if (coin(rng) != 0) lex.add_fact(k, w);
    std::string line;
    for (int k = length(rng); k > 0; --k)
      line += std::string(1, "abc"[std::uniform_int_distribution<int>(0, 2)(rng)]) + " ";
    const word_split s = split_words(line);
    std::vector<std::string> expected;
    long parses = 0;
    testing::plain_parses(lex, s.words, s.columns, [&](const sentence& t) {
      const std::string b = to_quoted_brackets(t);
      if (tree_is_drawable(lex, t) &&
          std::find(expected.begin(), expected.end(), b) == expected.end())
        expected.push_back(b);
      return ++parses >= 2000;
    });
    if (parses >= 2000) continue;
    ++compared;
    many += expected.size() > 10;
    std::vector<std::string> got;
    for (const sentence& t : drawable_readings(lex, s.words, s.columns, 1000))
      got.push_back(to_quoted_brackets(t));
    ASSERT_EQ(got, expected) << line;
  }
  EXPECT_GT(compared, 30) << many;
  EXPECT_GT(many, 5) << compared;
}

// Many different subjects, each followed by verb parts that cannot be drawn:
// the failed drawings differ from one subject to the next, and equal ones
// come back after others.
TEST(SearchAgainstPlain, SameScreenWhenManySubjectsFail) {
  std::mt19937 rng(1312);
  const std::vector<word_class> kinds = {word_class::sust,  word_class::adj,     word_class::rel,
                                         word_class::verb,  word_class::conjunc, word_class::art,
                                         word_class::propio};
  const std::vector<std::string> tails = {"veu casa de", "veu de", "de", "veu la"};
  std::uniform_int_distribution<int> length(1, 5), coin(0, 1);
  for (int round = 0; round < 1500; ++round) {
    lexicon lex;
    for (const char* w : {"a", "b", "c"})
      for (const word_class k : kinds)
        if (coin(rng)) lex.add_fact(k, w);
    lex.add_fact(word_class::verb, "veu");
    lex.add_fact(word_class::sust, "casa");
    lex.add_fact(word_class::prepos, "de");
    lex.add_fact(word_class::art, "la");
    std::string line;
    for (int k = length(rng); k > 0; --k)
      line += std::string(1, static_cast<char>('a' + rng() % 3)) + " ";
    line += tails[rng() % tails.size()];
    const word_split s = split_words(line);
    for (const long limit : {10000L, 1L, 2L, 5L, 17L, 60L}) {
      grid_canvas plain = analysis_canvas(), fast = analysis_canvas();
      const auto expected = testing::plain_analyse(plain, lex, s.words, s.columns, line, limit);
      const auto got = analyse_words(fast, lex, s.words, s.columns, line, limit);
      ASSERT_EQ(got.recognised, expected.recognised) << line << " limit " << limit;
      ASSERT_EQ(got.undrawable_drawn, expected.undrawable_drawn) << line << " limit " << limit;
      ASSERT_TRUE(testing::same_cells(fast, plain)) << line << " limit " << limit << "\n"
                                                    << testing::compare_dump(fast, plain);
    }
  }
}

TEST(SearchAgainstPlain, EnumeratorGivesThePlainParsesInOrder) {
  std::mt19937 rng(7);
  for (int round = 0; round < 1500; ++round) {
    const random_case rc = make_case(rng, 6);
    std::vector<std::string> plain, fast;
    testing::plain_parses(rc.lex, rc.words, rc.columns, [&](const sentence& s) {
      plain.push_back(to_brackets(s));
      return plain.size() >= 3000;
    });
    parse_sentence(rc.lex, rc.words, rc.columns, [&](const sentence& s) {
      fast.push_back(to_brackets(s));
      return fast.size() >= 3000;
    });
    ASSERT_EQ(fast, plain) << describe(rc);
  }
}

TEST(SearchAgainstPlain, EachParseDrawsAsThePlainDrawing) {
  std::mt19937 rng(99);
  int failed = 0;
  for (int round = 0; round < 1500; ++round) {
    const random_case rc = make_case(rng, 7);
    int parses = 0;
    testing::plain_parses(rc.lex, rc.words, rc.columns, [&](const sentence& s) {
      grid_canvas plain = analysis_canvas(), fast = analysis_canvas();
      const bool p = testing::plain_draw_tree(plain, rc.lex, 4, 0, s, " x ");
      const bool f = draw_tree(fast, rc.lex, 4, 0, s, " x ");
      EXPECT_EQ(f, p) << to_brackets(s);
      EXPECT_EQ(tree_is_drawable(rc.lex, s), p) << to_brackets(s);
      EXPECT_TRUE(testing::same_cells(fast, plain)) << to_brackets(s) << "\nplain:\n"
                                                    << dump_characters(plain) << "fast:\n"
                                                    << dump_characters(fast);
      failed += !p;
      return ++parses >= 40;
    });
  }
  EXPECT_GT(failed, 100);
}

}  // namespace
}  // namespace zv
