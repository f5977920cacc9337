/*
 * Checks which parses parse_sentence gives for short sentences, in which order, and what
 * analyse_words does when no parse can be drawn. Most sentences are written as class letters, from
 * which sentence_of_classes makes both a lexicon and the split words. The table cases run through
 * one parameterised test that compares bracketed trees, asks whether the first can be drawn, and
 * reads the words back out of each tree. The separate tests cover unknown words, letter case,
 * repeated facts and the canvas, which must stay blank when nothing is recognised.
 */
#include "analysis/grammar.h"

#include <gtest/gtest.h>

#include "analysis/sentence_search.h"
#include "analysis/tree_display.h"
#include "support/analysis_fixtures.h"

namespace zv {
namespace {

using testing::sentence_of_classes;

// The words are named after their class letter and position: "A N V" is
// "a1 n2 v3", each word in its one class.
struct grammar_case {
  const char* name;
  const char* classes;
  std::vector<std::string> parses;  // the first parses, in order
  bool all_parses = true;           // `parses` lists every parse
  bool drawable = true;             // the first parse can be drawn
};

// Stops once `at_most` parses are collected. The limit is tested after the push, so even 0 would
// let one parse in.
std::vector<std::string> parses_of(const lexicon& lex, const word_split& s, std::size_t at_most) {
  std::vector<std::string> out;
  parse_sentence(lex, s.words, s.columns, [&](const sentence& t) {
    out.push_back(to_brackets(t));
    return out.size() >= at_most;
  });
  return out;
}

class Grammar : public ::testing::TestWithParam<grammar_case> {};

TEST_P(Grammar, GivesTheParsesInOrder) {
  const grammar_case& c = GetParam();
  const auto cs = sentence_of_classes(c.classes);
  // For a full list the cap of 50 leaves room for unexpected extra parses to show up. Otherwise
  // the search stops at the length of the list, and later parses are not looked at.
  const auto got = parses_of(cs.lex, cs.split, c.all_parses ? 50 : c.parses.size());
  EXPECT_EQ(got, c.parses);
  // With no parse expected there is no tree to draw or to read back.
  if (c.parses.empty()) return;
  bool first = true;
  parse_sentence(cs.lex, cs.split.words, cs.split.columns, [&](const sentence& t) {
    if (first) {
      // Only the first parse is held to `drawable`; the later ones go through the word check
      // alone.
      EXPECT_EQ(tree_is_drawable(cs.lex, t), c.drawable);
    }
    first = false;
    // Reading the slots gives back the words and their columns.
    std::vector<std::string> words;
    std::vector<int> columns;
    for (const word_slot& w : word_slots(t)) {
      words.push_back(w.text);
      columns.push_back(w.column);
    }
    EXPECT_EQ(words, cs.split.words);
    EXPECT_EQ(columns, cs.split.columns);
    return false;
  });
}

// An empty list such as that of "P C P" means no parse at all, whereas the empty sentence has one
// parse, sent(none,none). Equal trees are listed as often as they are found, as in "N P". The last
// argument turns `name` into the test's name, so names must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(
    Sentences, Grammar,
    ::testing::Values(
        grammar_case{"Empty", "", {"sent(none,none)"}},
        grammar_case{"ProperNounAlone", "P", {"sent(nounp(none,p1,none),none)"}},
        grammar_case{
            "NoSubject", "V A N", {"sent(none,verbp(v1,nounp(determ(a2),n3,none)))"}, false},
        grammar_case{"PrepositionAsDeterminer", "S P", {"sent(nounp(determ(s1),p2,none),none)"}},
        grammar_case{"PrepositionalComplement",
                     "A N S P",
                     {"sent(nounp(determ(a1),n2,apos(s3,nounp(none,p4,none))),none)"}},
        grammar_case{"RelativeTakesTheRest",
                     "A N R V N",
                     {"sent(nounp(determ(a1),n2,relcl(r3,verbp(v4,nounp(none,n5,none)))),none)",
                      "sent(nounp(determ(a1),n2,relcl(r3,none)),verbp(v4,nounp(none,n5,none)))"}},
        grammar_case{"VerbThenVerbWithEmptyObject",
                     "A N V",
                     {"sent(nounp(determ(a1),n2,none),verb(v3))",
                      "sent(nounp(determ(a1),n2,none),verbp(v3,none))"},
                     false},
        grammar_case{"PrepositionEndsTheSentence",
                     "A N S",
                     {"sent(nounp(determ(a1),n2,apos(s3,none)),none)"},
                     true,
                     false},
        grammar_case{"WorkedExampleShape",
                     "A J N V A J N",
                     {"sent(nounp(determ(a1),j2,relcl(n3,none)),verbp(v4,nounp(determ(a5),j6,"
                      "relcl(n7,none))))"},
                     false},
        grammar_case{"ConjunctionNeedsAVerbPhrase", "P C P", {}},
        grammar_case{
            "ConjoinedClause", "P C V", {"sent(nounp(none,p1,relcl(c2,verb(v3))),none)"}, false},
        grammar_case{"ProperNounComplementTwice",
                     "N P",
                     {"sent(nounp(none,n1,relcl(p2,none)),none)",
                      "sent(nounp(none,n1,relcl(p2,none)),none)"}}),
    [](const ::testing::TestParamInfo<grammar_case>& p) { return std::string(p.param.name); });

TEST(Grammar, WordOfNoClassIsNeverParsed) {
  auto cs = sentence_of_classes("A N V");
  // The lexicon still holds a1, n2 and v3, so "zz" is the one word without a class and the sole
  // reason for the failure.
  cs.split = split_words("a1 n2 zz v3");
  EXPECT_TRUE(parses_of(cs.lex, cs.split, 10).empty());
}

TEST(Grammar, LetterCaseMatters) {
  const lexicon lex = testing::make_lexicon({{"el", "art"}, {"avi", "sust"}});
  EXPECT_TRUE(parses_of(lex, split_words("El avi"), 10).empty());
  // The same sentence in lower case parses, so the capital alone made the line above fail.
  EXPECT_FALSE(parses_of(lex, split_words("el avi"), 10).empty());
}

TEST(Grammar, RepeatedEntriesRepeatTheParse) {
  // The class is given twice for one word, which makes two facts and therefore two equal parses.
  const lexicon lex = testing::make_lexicon({{"p", "propio propio"}});
  EXPECT_EQ(
      parses_of(lex, split_words("p"), 10),
      (std::vector<std::string>{"sent(nounp(none,p,none),none)", "sent(nounp(none,p,none),none)"}));
}

TEST(Grammar, UndrawableOnlyParseIsNotRecognised) {
  const auto cs = sentence_of_classes("A N S");
  grid_canvas g = testing::analysis_canvas(), blank = testing::analysis_canvas();
  const auto out = analyse_words(g, cs.lex, cs.split.words, cs.split.columns, " a1 n2 s3 ");
  EXPECT_FALSE(out.recognised);
  EXPECT_FALSE(out.tree.has_value());
  // The one parse was found but could not be drawn, which this count tells apart from a sentence
  // without parses, where it is 0.
  EXPECT_EQ(out.undrawable_drawn, 1);
  // The subject's only case fails in its complement, so nothing is drawn.
  EXPECT_TRUE(testing::same_cells(g, blank));
}

TEST(Grammar, NoParseDrawsNothing) {
  const auto cs = sentence_of_classes("P C P");
  grid_canvas g = testing::analysis_canvas(), blank = testing::analysis_canvas();
  const auto out = analyse_words(g, cs.lex, cs.split.words, cs.split.columns, " p1 c2 p3 ");
  EXPECT_FALSE(out.recognised);
  EXPECT_EQ(out.undrawable_drawn, 0);
  // Comparing with an untouched canvas shows that not even part of a tree was left behind.
  EXPECT_TRUE(testing::same_cells(g, blank));
}

}  // namespace
}  // namespace zv
