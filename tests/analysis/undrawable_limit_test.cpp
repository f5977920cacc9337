// Where the plain search would draw more than 10,000 parses that cannot be
// drawn, the analysis draws the first 10,000 in their order and then goes
// straight to the first drawable parse (or to the not-recognised outcome).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>

#include "analysis/grammar.h"
#include "analysis/sentence_search.h"
#include "support/analysis_fixtures.h"
#include "support/plain_search.h"

namespace zv {
namespace {

// Random lexicons over four words and random lines of them. A search over
// them once found these six attempts, the first three recognised and the
// first three not recognised of those that draw 10,000 undrawable parses
// and have at most 60,000 parses in all (so that the plain reference ends
// soon). Every attempt is made again from the same stream of numbers, but
// only these are analysed: the search itself took most of the test's time.
constexpr std::array<int, 6> limit_attempts = {144, 145, 156, 521, 1027, 1097};

TEST(UndrawableLimit, DrawsTheFirst10000ThenTheFirstDrawableParse) {
  std::mt19937 rng(4242);
  const std::vector<std::string> pool = {"a", "b", "c", "d"};
  std::discrete_distribution<int> any_class({2, 1, 1, 2, 3, 2, 2, 2, 4, 3});
  std::uniform_int_distribution<int> classes(1, 3), listed(1, 12), length(4, 7);
  std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
  int recognised = 0, not_recognised = 0;
  for (int attempt = 0; attempt <= limit_attempts.back(); ++attempt) {
    lexicon lex;
    for (const std::string& w : pool) {
      for (int k = classes(rng); k > 0; --k) {
        const auto c = static_cast<word_class>(any_class(rng));
        for (int l = listed(rng); l > 0; --l) lex.add_fact(c, w);
      }
    }
    std::string line;
    for (int k = length(rng); k > 0; --k) line += pool[pick(rng)] + " ";
    if (std::find(limit_attempts.begin(), limit_attempts.end(), attempt) == limit_attempts.end())
      continue;
    SCOPED_TRACE(line);
    const word_split s = split_words(line);
    grid_canvas fast = testing::analysis_canvas();
    const auto got = analyse_words(fast, lex, s.words, s.columns, " " + line + " ");
    ASSERT_EQ(got.undrawable_drawn, 10000);
    long parses = 0;
    parse_sentence(lex, s.words, s.columns, [&](const sentence&) { return ++parses > 60000; });
    ASSERT_LE(parses, 60000);
    grid_canvas plain = testing::analysis_canvas();
    const auto expected = testing::plain_analyse(plain, lex, s.words, s.columns, " " + line + " ");
    EXPECT_EQ(expected.undrawable_drawn, 10000);
    EXPECT_EQ(got.recognised, expected.recognised);
    if (expected.tree && got.tree) {
      EXPECT_EQ(to_brackets(*got.tree), to_brackets(*expected.tree));
    }
    EXPECT_TRUE(testing::same_cells(fast, plain)) << testing::compare_dump(fast, plain);
    ++(got.recognised ? recognised : not_recognised);
  }
  EXPECT_EQ(recognised, 3);
  EXPECT_EQ(not_recognised, 3);
}

TEST(UndrawableLimit, ReportsTheParsesDrawnUpToIt) {
  // "a" heads a subject whose complement "s" (a preposition) has nothing
  // after it: every parse fails, and there are 40 x 300 of them.
  lexicon lex;
  for (int k = 0; k < 40; ++k) lex.add_fact(word_class::art, "a");
  for (int k = 0; k < 300; ++k) lex.add_fact(word_class::sust, "n");
  lex.add_fact(word_class::prepos, "s");
  const word_split s = split_words("a n s");
  grid_canvas g = testing::analysis_canvas();
  const auto out = analyse_words(g, lex, s.words, s.columns, " a n s ");
  EXPECT_FALSE(out.recognised);
  EXPECT_EQ(out.undrawable_drawn, 10000);
  grid_canvas few = testing::analysis_canvas();
  EXPECT_EQ(analyse_words(few, lex, s.words, s.columns, " a n s ", 20000).undrawable_drawn, 12000);
}

}  // namespace
}  // namespace zv
