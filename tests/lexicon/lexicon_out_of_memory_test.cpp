// The lexicon when memory runs out under a limit on the address space (in
// a forked child): the change that failed leaves no trace, so the words
// added afterwards, once memory is back, read as they were added.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <new>
#include <string>
#include <string_view>

#include "base/big_block.h"
#include "lexicon/lexicon.h"
#include "support/address_space.h"
#include "support/forked_child.h"

namespace zv {
namespace {

struct after_running_out {
  bool answered = false;
  bool ran_out = false;
  std::size_t words = 0;  // entries when memory ran out
  bool earlier_words_kept = false;
  bool next_word_reads_back = false;
  int next_word_count = -1;
};

// The words are one byte each, so that a table's bytes need a quarter of
// the room of its ends: when both are full at once, the bytes grow first
// and the ends' growth, four times larger, is the one that fails.
std::string_view word_number(std::size_t i) {
  static const std::string letters = "abcdefghijklmnopqrstuvwxyz";
  return std::string_view(letters).substr(i % letters.size(), 1);
}

enum class adding { one_by_one, many_at_once };

after_running_out add_until_memory_runs_out(adding how) {
  return testing::run_in_forked_child<after_running_out>(
      [how](after_running_out& out) {
        lexicon lex;
        // Address space given back once the limit is reached, for what
        // follows: the index of millions of entries takes far more than
        // they do.
        big_block ballast(std::size_t{256} << 20);
        if (!testing::limit_address_space_to_more_than_in_use(std::size_t{16} << 20)) return;
        const std::string bytes(1000, 'a');
        std::vector<uint32_t> ends(1000);
        for (uint32_t i = 0; i < ends.size(); ++i) ends[i] = i + 1;
        try {
          for (std::size_t i = 0; i < (std::size_t{1} << 30); ++i) {
            if (how == adding::one_by_one)
              lex.add_fact(word_class::sust, word_number(i));
            else
              lex.append_words(word_class::sust, bytes, ends);
          }
        } catch (const std::bad_alloc&) {
          out.ran_out = true;
        }
        out.words = lex.size(word_class::sust);
        ballast = big_block();
        bool kept = true;
        for (std::size_t i = 0; i < out.words; ++i)
          kept = kept && lex.word(word_class::sust, i) ==
                             (how == adding::one_by_one ? word_number(i) : "a");
        out.earlier_words_kept = kept;
        try {
          lex.add_fact(word_class::sust, "zorvalen");
          out.next_word_reads_back = lex.word(word_class::sust, out.words) == "zorvalen";
          out.next_word_count = lex.count(word_class::sust, "zorvalen");
        } catch (const std::bad_alloc&) {
        }
        out.answered = true;
      },
      std::chrono::seconds(120));
}

TEST(LexiconOutOfMemory, FailedAddLeavesNoTrace) {
  ZV_SKIP_UNDER_SANITIZERS();
  for (const adding how : {adding::one_by_one, adding::many_at_once}) {
    const after_running_out got = add_until_memory_runs_out(how);
    const char* const name = how == adding::one_by_one ? "one by one" : "many at once";
    ASSERT_TRUE(got.answered) << name;
    EXPECT_TRUE(got.ran_out) << name;
    EXPECT_GT(got.words, 0u) << name;
    EXPECT_TRUE(got.earlier_words_kept) << name;
    EXPECT_TRUE(got.next_word_reads_back) << name;
    EXPECT_EQ(got.next_word_count, 1) << name;
  }
}

// A table cut back to its first entries, after its index counted more.
TEST(LexiconTruncate, KeepsTheFirstEntriesAndCountsThemAlone) {
  lexicon lex;
  for (int i = 0; i < 10000; ++i) lex.add_fact(word_class::adj, "w" + std::to_string(i % 7000));
  lex.add_fact(word_class::verb, "ja");
  EXPECT_EQ(lex.count(word_class::adj, "w5"), 2);
  lex.truncate(word_class::adj, 6000);
  EXPECT_EQ(lex.size(word_class::adj), 6000u);
  EXPECT_EQ(lex.word(word_class::adj, 5999), "w5999");
  EXPECT_EQ(lex.count(word_class::adj, "w5"), 1);
  EXPECT_EQ(lex.count(word_class::adj, "w6000"), 0);
  lex.add_fact(word_class::adj, "w6000");
  EXPECT_EQ(lex.word(word_class::adj, 6000), "w6000");
  EXPECT_EQ(lex.count(word_class::adj, "w6000"), 1);
  EXPECT_EQ(lex.count(word_class::verb, "ja"), 1);  // the other tables as they were
  lex.truncate(word_class::adj, 0);
  EXPECT_EQ(lex.size(word_class::adj), 0u);
  EXPECT_EQ(lex.count(word_class::adj, "w1"), 0);
  lex.shrink_to_fit();
  lex.add_fact(word_class::adj, "bo");
  EXPECT_EQ(lex.count(word_class::adj, "bo"), 1);
}

}  // namespace
}  // namespace zv
