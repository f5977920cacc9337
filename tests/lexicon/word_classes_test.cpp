/*
 * Checks how the classes a word is listed under in a lexicon decide its displayed label and its
 * grammatical tests. Each test builds a small lexicon from pairs of a word and its space-separated
 * class names, then queries it. The label cases run as one parameterised test over a table; the
 * nominal, modifier and reflexive tests share lexicons built in place. No lexicon outlives its
 * test, so order does not matter.
 */
#include "lexicon/word_classes.h"

#include <gtest/gtest.h>

#include "grid/cp437.h"
#include "support/analysis_fixtures.h"

namespace zv {
namespace {

using testing::make_lexicon;

struct label_case {
  // Becomes the suffix of the test's name, so it must be unique and hold only letters, digits or
  // underscores.
  const char* name;
  const char* classes;  // class names of the one word "w"
  // Compared exactly, blanks included: "substantiu " ends in a space when it stands alone but not
  // when joined by a slash.
  std::string label;
};

class Labels : public ::testing::TestWithParam<label_case> {};

TEST_P(Labels, FollowTheRules) {
  const label_case& c = GetParam();
  // The second word has classes of its own, so a label that counted facts of the whole lexicon
  // instead of those of "w" would fail.
  const lexicon lex = make_lexicon({{"w", c.classes}, {"other", "sust adj verb"}});
  EXPECT_EQ(word_class_label(lex, "w"), c.label);
}

// A single nominal wins over a verb or a modifier, but two nominals give way to a verb, a
// preposition or a single modifier. Failing those, the names are joined in a fixed order, not the
// listed one: "adv art" gives "article/adverbi".
INSTANTIATE_TEST_SUITE_P(
    WordClassLabel, Labels,
    ::testing::Values(
        label_case{"Sust", "sust", "substantiu "}, label_case{"Propio", "propio", "nom propi"},
        label_case{"Pronom", "pronom", "pronom"}, label_case{"Art", "art", "article"},
        label_case{"Adj", "adj", "adjectiu"}, label_case{"Adv", "adv", "adverbi"},
        label_case{"Rel", "rel", "relatiu"}, label_case{"Verb", "verb", "verb"},
        label_case{"Conjunc", "conjunc", "conjunció"_cp},
        label_case{"Prepos", "prepos", "preposició"_cp},
        label_case{"NoClass", "", "paraula desconeguda"},
        label_case{"SustBeforeVerb", "sust verb", "substantiu "},
        label_case{"AdjAndPronom", "adj pronom", "pronom"},
        label_case{"RelAndConjunc", "rel conjunc", "relatiu"},
        label_case{"TwiceListed", "sust sust", "substantiu "},
        label_case{"VerbBeforeModifier", "art verb", "verb"},
        label_case{"TwoNominalsAndAVerb", "sust propio verb", "verb"},
        label_case{"TwoNominalsAndOneModifier", "sust propio adv", "adverbi"},
        label_case{"TwoNominals", "sust propio", "substantiu/nom propi"},
        label_case{"ThreeNominals", "pronom propio sust", "substantiu/nom propi/pronom"},
        label_case{"TwoModifiers", "adv art", "article/adverbi"},
        label_case{"TwoAndTwo", "adj sust adv pronom", "substantiu/pronom/adjectiu/adverbi"},
        label_case{"TwoNominalsAndAPreposition", "sust pronom prepos", "preposició"_cp}),
    [](const ::testing::TestParamInfo<label_case>& p) { return std::string(p.param.name); });

TEST(ClassTests, CombineTheirClasses) {
  const lexicon lex = make_lexicon({{"n", "sust"},
                                    {"p", "propio"},
                                    {"r", "pronom"},
                                    {"a", "art"},
                                    {"j", "adj"},
                                    {"d", "adv"},
                                    {"v", "verb"},
                                    {"nn", "sust propio propio"}});
  for (const char* w : {"n", "p", "r"}) EXPECT_TRUE(is_nominal(lex, w)) << w;
  // "x" is in no table, so an unknown word must be neither nominal nor modifier.
  for (const char* w : {"a", "j", "d", "v", "x"}) EXPECT_FALSE(is_nominal(lex, w)) << w;
  for (const char* w : {"a", "j", "d"}) EXPECT_TRUE(is_modifier(lex, w)) << w;
  for (const char* w : {"n", "v", "x"}) EXPECT_FALSE(is_modifier(lex, w)) << w;
  // Counts entries, not distinct classes: one sust and two propio make 3.
  EXPECT_EQ(nominal_count(lex, "nn"), 3);
  EXPECT_EQ(modifier_count(lex, "nn"), 0);
}

TEST(ClassTests, ReflexiveNeedsThePronomTableAndTheList) {
  const lexicon lex = make_lexicon({{"es", "pronom"},
                                    {"li", "sust"},
                                    {"ell", "pronom"},
                                    {"Em", "pronom"},
                                    {"us", "pronom verb"}});
  EXPECT_TRUE(is_reflexive(lex, "es"));
  // A further class, here verb, does not stop a listed pronoun from being reflexive.
  EXPECT_TRUE(is_reflexive(lex, "us"));
  EXPECT_FALSE(is_reflexive(lex, "li"));   // in the list, not a pronom
  EXPECT_FALSE(is_reflexive(lex, "ell"));  // a pronom, not in the list
  EXPECT_FALSE(is_reflexive(lex, "Em"));   // case matters
  EXPECT_FALSE(is_reflexive(lex, "et"));   // in no table
  // The class set must agree with the direct lookup, both for a pronoun and for a listed word of
  // another class.
  EXPECT_TRUE(class_set::of(lex, "es").reflexive());
  EXPECT_FALSE(class_set::of(lex, "li").reflexive());
}

}  // namespace
}  // namespace zv
