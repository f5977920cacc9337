#include "lexicon/lexicon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "grid/cp437.h"

namespace zv {
namespace {

std::vector<std::string> table_of(const lexicon& lex, word_class c) {
  std::vector<std::string> words;
  lex.each_word(c, [&](std::string_view w) { words.emplace_back(w); });
  return words;
}

TEST(Lexicon, StartsEmpty) {
  const lexicon lex;
  for (const word_class c : all_word_classes) {
    EXPECT_EQ(lex.size(c), 0u);
    EXPECT_FALSE(lex.has_word(c, ""));
  }
  EXPECT_EQ(lex.total_size(), 0u);
}

TEST(Lexicon, KeepsInsertionOrderAndDuplicates) {
  lexicon lex;
  lex.add_fact(word_class::sust, "avi");
  lex.add_fact(word_class::sust, "abric");
  lex.add_fact(word_class::sust, "avi");
  lex.add_fact(word_class::verb, "agafa");
  EXPECT_EQ(table_of(lex, word_class::sust), (std::vector<std::string>{"avi", "abric", "avi"}));
  EXPECT_EQ(lex.count(word_class::sust, "avi"), 2);
  EXPECT_EQ(lex.count(word_class::sust, "abric"), 1);
  EXPECT_EQ(lex.count(word_class::verb, "avi"), 0);
  EXPECT_EQ(lex.count(word_class::verb, "agafa"), 1);
  EXPECT_EQ(lex.total_size(), 4u);
}

TEST(Lexicon, ComparesWholeWordsByteForByte) {
  lexicon lex;
  lex.add_fact(word_class::adj, "meu");
  lex.add_fact(word_class::adv, "més"_cp);
  lex.add_fact(word_class::sust, std::string("a\0b", 3));
  EXPECT_FALSE(lex.has_word(word_class::adj, "Meu"));
  EXPECT_FALSE(lex.has_word(word_class::adj, "me"));
  EXPECT_FALSE(lex.has_word(word_class::adj, "meu "));
  EXPECT_TRUE(lex.has_word(word_class::adv, "més"_cp));
  EXPECT_FALSE(lex.has_word(word_class::adv, "mes"));
  EXPECT_TRUE(lex.has_word(word_class::sust, std::string("a\0b", 3)));
  EXPECT_FALSE(lex.has_word(word_class::sust, "a"));
}

TEST(Lexicon, StoresTheEmptyWord) {
  lexicon lex;
  lex.add_fact(word_class::sust, "");
  EXPECT_EQ(lex.size(word_class::sust), 1u);
  EXPECT_EQ(lex.word(word_class::sust, 0), "");
  EXPECT_EQ(lex.count(word_class::sust, ""), 1);
  EXPECT_FALSE(lex.has_word(word_class::propio, ""));
}

// Enough words to make every index grow many times, with duplicates spread
// among them, checked against a plain count.
TEST(Lexicon, CountsStayRightAsTheIndexGrows) {
  lexicon lex;
  constexpr int n = 50000;
  for (int i = 0; i < n; ++i) lex.add_fact(word_class::verb, std::to_string(i % (n / 5)));
  ASSERT_EQ(lex.size(word_class::verb), static_cast<std::size_t>(n));
  for (int i = 0; i < n / 5; ++i) ASSERT_EQ(lex.count(word_class::verb, std::to_string(i)), 5);
  EXPECT_EQ(lex.count(word_class::verb, std::to_string(n)), 0);
  for (int i = 0; i < n; ++i)
    ASSERT_EQ(lex.word(word_class::verb, static_cast<std::size_t>(i)), std::to_string(i % (n / 5)));
}

// Lookups between runs of additions, small and large, so that the index
// catches up both word by word and in bulk on top of what it holds.
TEST(Lexicon, CountsStayRightBetweenLookups) {
  lexicon lex;
  std::vector<int> expected(30000, 0);
  int round = 0;
  for (const int run : {1, 3, 20000, 2, 9000, 30000, 1}) {
    for (int i = 0; i < run; ++i) {
      const int w = (i * 7 + round) % 30000;
      lex.add_fact(word_class::adj, "w" + std::to_string(w));
      ++expected[static_cast<std::size_t>(w)];
    }
    ++round;
    for (int w = 0; w < 30000; w += 97)
      ASSERT_EQ(lex.count(word_class::adj, "w" + std::to_string(w)),
                expected[static_cast<std::size_t>(w)])
          << "after run " << run << ", word " << w;
  }
  lex.build_index();
  for (int w = 0; w < 30000; ++w)
    ASSERT_EQ(lex.count(word_class::adj, "w" + std::to_string(w)),
              expected[static_cast<std::size_t>(w)]);
}

TEST(Lexicon, StoresWordsOfEveryShortLengthExactly) {
  lexicon lex;
  std::vector<std::string> words;
  for (std::size_t n = 0; n <= 40; ++n) {
    std::string w;
    for (std::size_t i = 0; i < n; ++i) w += static_cast<char>('a' + (n + i) % 26);
    words.push_back(w);
    lex.add_fact(word_class::prepos, w);
  }
  EXPECT_EQ(table_of(lex, word_class::prepos), words);
  for (const std::string& w : words) EXPECT_EQ(lex.count(word_class::prepos, w), 1) << w;
}

TEST(Lexicon, AddsACopyOfItsOwnWord) {
  lexicon lex;
  lex.add_fact(word_class::sust, "abric");
  for (int i = 0; i < 100; ++i) lex.add_fact(word_class::sust, lex.word(word_class::sust, 0));
  EXPECT_EQ(lex.count(word_class::sust, "abric"), 101);
  EXPECT_EQ(lex.word(word_class::sust, 100), "abric");
}

TEST(Lexicon, ClearEmptiesEveryTableAndAcceptsNewWords) {
  lexicon lex;
  for (const word_class c : all_word_classes) lex.add_fact(c, "x");
  lex.clear_facts();
  EXPECT_EQ(lex.total_size(), 0u);
  for (const word_class c : all_word_classes) EXPECT_FALSE(lex.has_word(c, "x"));
  lex.add_fact(word_class::rel, "que");
  EXPECT_EQ(lex.count(word_class::rel, "que"), 1);
  EXPECT_EQ(lex.total_size(), 1u);
}

TEST(Lexicon, WordOutsideTheTableThrows) {
  lexicon lex;
  lex.add_fact(word_class::art, "el");
  EXPECT_THROW((void)lex.word(word_class::art, 1), std::out_of_range);
  EXPECT_THROW((void)lex.word(word_class::sust, 0), std::out_of_range);
}

TEST(Lexicon, MoveLeavesAnEmptyUsableLexicon) {
  lexicon a;
  a.add_fact(word_class::sust, "avi");
  lexicon b(std::move(a));
  EXPECT_TRUE(b.has_word(word_class::sust, "avi"));
  EXPECT_EQ(a.total_size(), 0u);  // NOLINT(bugprone-use-after-move): defined as empty
  EXPECT_FALSE(a.has_word(word_class::sust, "avi"));
  a.add_fact(word_class::sust, "abric");
  EXPECT_EQ(a.count(word_class::sust, "abric"), 1);
  b = std::move(a);
  EXPECT_EQ(b.count(word_class::sust, "abric"), 1);
  EXPECT_FALSE(b.has_word(word_class::sust, "avi"));
}

// The index built on several threads counts as the one built on one: a
// table large enough to be split among threads, with words standing once,
// twice and many times, added to an index that already holds some.
TEST(Lexicon, IndexBuiltOnThreadsCountsAlike) {
  lexicon one, many;
  const auto add = [&](const std::string& w) {
    one.add_fact(word_class::sust, w);
    many.add_fact(word_class::sust, w);
  };
  for (int i = 0; i < 1000; ++i) add("abans" + std::to_string(i));
  one.build_index();
  many.build_index();
  // Nearly three quarters of the slots taken, so that runs of taken slots
  // cross from one thread's share of the index into the next.
  for (int i = 0; i < 194000; ++i) add("w" + std::to_string((i * 7919) % 190000));
  for (int i = 0; i < 300; ++i) add("abans" + std::to_string(i % 7));
  one.build_index();
  many.build_index(4);
  for (int i = 0; i < 191000; ++i) {
    const std::string w = "w" + std::to_string(i);
    ASSERT_EQ(many.count(word_class::sust, w), one.count(word_class::sust, w)) << w;
  }
  for (int i = 0; i < 1000; ++i) {
    const std::string w = "abans" + std::to_string(i);
    ASSERT_EQ(many.count(word_class::sust, w), one.count(word_class::sust, w)) << w;
  }
  EXPECT_EQ(many.count(word_class::sust, "w7919"), 2);  // i = 1 and i = 190001
  EXPECT_EQ(many.count(word_class::sust, "abans3"), 1 + 43);
}

// An index slot holds counts up to 254; from 255 on the count is kept
// apart. Words repeated on either side of that bound, among enough others
// for the index to be built in bulk and split among threads, counted as
// they come (one by one), in bulk on one thread and on four, and in a
// second round on top of counts already past the bound.
TEST(Lexicon, CountsOfWordsRepeatedHundredsOfTimes) {
  const std::vector<int> repeats = {1, 2, 254, 255, 256, 600};
  std::vector<std::string> order;
  for (int i = 0; i < 20000; ++i) order.push_back("f" + std::to_string(i));
  for (std::size_t k = 0; k < repeats.size(); ++k)
    for (int r = 0; r < repeats[k]; ++r) order.push_back("r" + std::to_string(k));
  std::shuffle(order.begin(), order.end(), std::mt19937(7));
  for (const unsigned threads : {1u, 4u})
    for (const std::size_t step : {std::size_t{1}, std::size_t{5000}, order.size()}) {
      SCOPED_TRACE(std::to_string(threads) + " threads, lookups every " + std::to_string(step));
      lexicon lex;
      std::map<std::string, int> expected;
      for (int round = 0; round < 2; ++round)
        for (std::size_t i = 0; i < order.size(); ++i) {
          lex.add_fact(word_class::adv, order[i]);
          ++expected[order[i]];
          if ((i + 1) % step != 0) continue;
          if (step > 1) lex.build_index(threads);
          for (std::size_t k = 0; k < repeats.size(); ++k) {
            const std::string w = "r" + std::to_string(k);
            ASSERT_EQ(lex.count(word_class::adv, w), expected[w]) << w << " at " << i;
          }
        }
      for (const auto& [w, n] : expected) ASSERT_EQ(lex.count(word_class::adv, w), n) << w;
    }
}

}  // namespace
}  // namespace zv
