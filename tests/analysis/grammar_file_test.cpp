// Grammar files: what a wrong one is told, the built-in grammars, and the
// search of any grammar against the plain depth-first reference.
#include "analysis/grammar_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "analysis/builtin_grammars.h"
#include "analysis/grammar.h"
#include "analysis/grammar_search.h"
#include "support/plain_search.h"

namespace zv {
namespace {

// One row of the table below: a grammar text with a fault in it and the first error it has to
// give. `what` only names the row in the trace of a failure.
struct bad_grammar {
  const char* what;
  const char* text;
  // Both count from 1. In "rule s = <susts>" the '<' stands at column 10 and the error is placed
  // on the name after it, column 11.
  int line, column;
  const char* message;
};

const bad_grammar bad_grammars[] = {
    {"unknown class", "rule s = <susts>\n", 1, 11,
     "unknown word test 'susts' (a word class, nominal, modifier, a list or a suffix test)"},
    {"unknown class after &", "rule s = <verb & participis>\n", 1, 18,
     "unknown word test 'participis' (a word class, nominal, modifier, a list or a suffix test)"},
    {"undefined rule", "rule s = np <verb>\nrule np = <sust>\n  | nop\n", 3, 5,
     "rule 'nop' is not defined"},
    {"a class written as a rule", "rule s = verb\n", 1, 10,
     "rule 'verb' is not defined (a word test is written <verb>)"},
    {"direct left recursion", "rule s = s <verb>\n  |\n", 1, 10,
     "rule 's' can come back to itself without taking a word: s -> s"},
    {"left recursion through an empty-capable rule",
     "rule s = a\nrule a = opt b <verb>\nrule opt = <art> |\nrule b = @more a\n  | <sust>\n", 4, 16,
     "rule 'a' can come back to itself without taking a word: a -> b -> a"},
    {"a rule nothing reaches", "rule s = <verb>\nrule orphan = <sust>\n", 2, 1,
     "rule 'orphan' is not reached from the sentence 's' (the first rule)"},
    {"a rule defined twice", "rule s = <verb>\nrule s = <sust>\n", 2, 1,
     "rule 's' is defined twice (first on line 1)"},
    {"missing =", "rule s <verb>\n", 1, 8,
     "expected '=' before the rule's first alternative, found '<'"},
    {"unclosed test", "rule s = <verb\n", 2, 1,
     "expected '|', '&' or '>' in the word test, found the end of the file"},
    {"stray text", "rule s = <verb>\n)\n", 2, 1,
     "expected a rule, a word test <...>, a word in quotes, @more, @end, '|' or '=>', found ')'"},
    {"nothing to define", "  words\n", 1, 3, "expected 'rule', 'list' or 'suffix', found 'words'"},
    {"colour off the palette", "rule s colour 0x8F = <verb>\n", 1, 15,
     "colour 0x8F is not in the screen's palette (0x00 to 0x7F: background 0-7, foreground 0-F)"},
    {"unknown look-ahead", "rule s = <verb> @rest\n", 1, 17,
     "unknown look-ahead '@rest' (known: @more, @end)"},
    {"empty list", "list clitics =   # none yet\nrule s = <clitics>\n", 1, 1,
     "the list 'clitics' has no words"},
    {"unclosed quote", "rule s = \"no <verb>\n", 1, 10, "the text in double quotes is not closed"},
    {"keyword as a name", "rule list = <verb>\n", 1, 6,
     "'list' is a word of the language and cannot be a name"},
    {"list named like a rule", "list s = a b\nrule s = <verb>\n", 1, 1,
     "'s' names both a rule and a word list"},
    {"no rule", "# nothing\n", 1, 1, "the grammar has no rule (its first rule is the sentence)"},
};

TEST(GrammarFile, BadGrammarsAreToldWhatAndWhere) {
  for (const bad_grammar& b : bad_grammars) {
    SCOPED_TRACE(b.what);
    std::vector<grammar_error> errors;
    EXPECT_FALSE(read_grammar(b.text, "bad", errors));
    // This has to be an ASSERT, because front() of an empty vector is undefined. It ends the whole
    // test, so the rows after a failing one go unchecked.
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.front().message, b.message);
    EXPECT_EQ(errors.front().at.line, b.line);
    EXPECT_EQ(errors.front().at.column, b.column);
    // The file name in the text is the one passed here, not the grammar name "bad" given to
    // read_grammar.
    EXPECT_EQ(
        error_text("g.gram", errors.front()),
        "g.gram:" + std::to_string(b.line) + ":" + std::to_string(b.column) + ": " + b.message);
  }
}

TEST(GrammarFile, EveryErrorAfterTheSyntaxIsReportedInTextOrder) {
  std::vector<grammar_error> errors;
  EXPECT_FALSE(read_grammar("rule s = b <nada>\nrule b = c\n", "bad", errors));
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0].at.column, 13);
  EXPECT_EQ(errors[1].at.line, 2);
}

TEST(GrammarFile, EveryBuiltInGrammarReads) {
  // An empty list of sources would let the loop pass without checking anything.
  ASSERT_FALSE(builtin_grammar_sources().empty());
  for (const builtin_grammar_source& s : builtin_grammar_sources()) {
    SCOPED_TRACE(std::string(s.name));
    EXPECT_NE(builtin_grammar(s.name), nullptr);
  }
  EXPECT_EQ(default_grammar().rules.front().name, "sentence");
  EXPECT_TRUE(is_default_grammar(*builtin_grammar(default_grammar_name)));
  // An unknown name gives a null pointer, so a caller with a name of its own must test the result
  // before using it.
  EXPECT_EQ(builtin_grammar("nonesuch"), nullptr);
}

// The first argument of `successes` and `times` numbers the word tests from 0 as they are written:
// 0 is `<nominal>`, 1 is `<pronom & refl>`, and 4 is the quoted "no". The result is a count of
// successes rather than a yes or no, because a word can pass one test in several ways.
TEST(GrammarFile, TestsCountTheirSuccessesAsTheOldTestsDid) {
  std::vector<grammar_error> errors;
  const auto g = read_grammar(
      "list refl = em es\nsuffix part = at it\n"
      "rule s = <nominal> <pronom & refl> <verb & part> <\"ha\" | modifier> \"no\":\"NEG\"\n",
      "t", errors);
  ASSERT_TRUE(g) << errors.front().message;
  lexicon lex;
  lex.add_fact(word_class::sust, "mar");
  lex.add_fact(word_class::propio, "mar");
  // The same fact again is kept as a second one, which is why `sust` counts 2 below.
  lex.add_fact(word_class::sust, "mar");
  lex.add_fact(word_class::pronom, "es");
  lex.add_fact(word_class::pronom, "el");
  lex.add_fact(word_class::verb, "menjat");
  lex.add_fact(word_class::adj, "ha");
  const auto mar = g->successes(0, lex, "mar");
  ASSERT_EQ(mar.size(), 2u);
  // `propio` comes first although a `sust` fact was added before it, so the order does not follow
  // the adding of facts.
  EXPECT_EQ(mar[0].took, "propio");
  EXPECT_EQ(mar[0].times, 1);
  EXPECT_EQ(mar[1].took, "sust");
  EXPECT_EQ(mar[1].times, 2);
  EXPECT_EQ(g->times(1, lex, "es"), 1);
  // Both sides of '&' must hold: "el" is a pronom but is not in the list `refl`.
  EXPECT_EQ(g->times(1, lex, "el"), 0);
  EXPECT_EQ(g->times(2, lex, "menjat"), 1);
  EXPECT_EQ(g->times(2, lex, "menja"), 0);
  EXPECT_EQ(g->times(3, lex, "ha"), 2);  // the literal, then the adjective
  EXPECT_EQ(g->times(4, lex, "no"), 1);  // not in the lexicon at all
  // The text after the colon in "no":"NEG" becomes the label of the leaf, apart from the word it
  // matches.
  EXPECT_EQ(g->rules[0].alternatives[0].items[4].leaf_label, "NEG");
}

// Words of a sentence: their classes in the lexicon, and how the search of
// the default grammar and of an edited copy of it parse them.
struct sentence_case {
  lexicon lex;
  std::vector<std::string> words;
  // Parallel to `words`: entry k is the column where word k starts, so both vectors need the same
  // length.
  std::vector<int> columns;
};

sentence_case article_noun_verb() {
  sentence_case c;
  c.lex.add_fact(word_class::art, "el");
  c.lex.add_fact(word_class::sust, "gat");
  c.lex.add_fact(word_class::verb, "dorm");
  c.words = {"el", "gat", "dorm"};
  // Each column is the one before plus the word's length and a space: 5 + 2 + 1 = 8, then 8 + 3 +
  // 1 = 12.
  c.columns = {5, 8, 12};
  return c;
}

std::vector<std::string> brackets_of_parses(const grammar& g, const sentence_case& c) {
  std::vector<std::string> out;
  each_grammar_parse(g, c.lex, c.words, c.columns, [&](const grammar_tree& t) {
    out.push_back(to_brackets(t));
    // False asks for the next parse; true would end the search, as the capped callbacks of the
    // random test do.
    return false;
  });
  return out;
}

// Collects from the reference search in the same form as brackets_of_parses, so the two lists can
// be compared directly, order included.
std::vector<std::string> brackets_of_plain_parses(const grammar& g, const sentence_case& c) {
  std::vector<std::string> out;
  testing::plain_grammar_parses(g, c.lex, c.words, c.columns, [&](const grammar_tree& t) {
    out.push_back(to_brackets(t));
    return false;
  });
  return out;
}

std::string default_text() {
  for (const builtin_grammar_source& s : builtin_grammar_sources())
    if (s.name == default_grammar_name) return std::string(s.text);
  // With no source of the default name the text is empty, and the ASSERT on the caller's find then
  // stops the test.
  return {};
}

// Parses one sentence three ways: with parse_sentence, with the default grammar as data, and with
// a copy of its text in which two alternatives are exchanged. The edited copy must give the same
// trees in a new order, from both the search and the reference.
TEST(GrammarFile, EditingOneRuleOfTheDefaultGrammarChangesItsParses) {
  const sentence_case c = article_noun_verb();
  std::vector<std::string> as_today;
  parse_sentence(c.lex, c.words, c.columns, [&](const sentence& s) {
    as_today.push_back(to_brackets(s));
    return false;
  });
  // Two readings of "el gat" times two of "dorm" make four parses. The verb's choice changes
  // fastest, so the parses come in pairs that share a subject.
  ASSERT_EQ(as_today, (std::vector<std::string>{
                          "sent(nounp(determ(el),gat,none),verb(dorm))",
                          "sent(nounp(determ(el),gat,none),verbp(dorm,none))",
                          "sent(nounp(none,el,relcl(gat,none)),verb(dorm))",
                          "sent(nounp(none,el,relcl(gat,none)),verbp(dorm,none))",
                      }));
  // The same parses as trees of the grammar (a lone complement word has no
  // clause node there).
  const std::vector<std::string> generic = {
      "sent(nounp(determ(el),gat,none),verb(dorm))",
      "sent(nounp(determ(el),gat,none),verbp(dorm,none))",
      "sent(nounp(none,el,relcl(gat)),verb(dorm))",
      "sent(nounp(none,el,relcl(gat)),verbp(dorm,none))",
  };
  EXPECT_EQ(brackets_of_parses(default_grammar(), c), generic);
  EXPECT_EQ(brackets_of_plain_parses(default_grammar(), c), generic);

  // The verb phrase's two alternatives swapped: the object comes first.
  std::string text = default_text();
  // These two strings must match the built-in grammar's text to the space, so realigning that rule
  // there means changing them here too.
  const std::string verb = "  = <verb>                                   => verb\n";
  const std::string verbp = "  | <verb> noun_phrase                       => verbp\n";
  const auto at = text.find(verb + verbp);
  // Replacing at npos would throw out_of_range instead of giving a plain failure.
  ASSERT_NE(at, std::string::npos);
  text.replace(at, verb.size() + verbp.size(),
               "  = <verb> noun_phrase => verbp\n  | <verb> => verb\n");
  std::vector<grammar_error> errors;
  const auto edited = read_grammar(text, "edited", errors);
  ASSERT_TRUE(edited);
  // Alternatives are tried in written order, so the swap exchanges the parses within each pair (1
  // with 2, 3 with 4) while the subjects keep their order.
  const std::vector<std::string> swapped = {
      "sent(nounp(determ(el),gat,none),verbp(dorm,none))",
      "sent(nounp(determ(el),gat,none),verb(dorm))",
      "sent(nounp(none,el,relcl(gat)),verbp(dorm,none))",
      "sent(nounp(none,el,relcl(gat)),verb(dorm))",
  };
  EXPECT_EQ(brackets_of_parses(*edited, c), swapped);
  EXPECT_EQ(brackets_of_plain_parses(*edited, c), swapped);
}

// A random grammar of a few rules over a few classes, literals and
// look-aheads; the ones that do not read (left recursion, unreached rules)
// are skipped.
std::string random_grammar(std::mt19937& rng) {
  const int rules = std::uniform_int_distribution<int>(1, 4)(rng);
  static const std::vector<std::string> tests = {
      "<sust>", "<verb>", "<adj | art>", "<nominal>", "\"i\"", "<verb & fin>", "@more", "@end"};
  // Of the words random_sentence draws from, "ca", "va" and "xa" end in this suffix, so `<verb &
  // fin>` can pass for them and fails for "i" and "bo".
  std::string text = "suffix fin = a\n";
  for (int r = 0; r < rules; ++r) {
    text += "rule r" + std::to_string(r) + " =";
    const int alternatives = std::uniform_int_distribution<int>(1, 3)(rng);
    for (int a = 0; a < alternatives; ++a) {
      if (a > 0) text += "\n  |";
      // Zero items leave an alternative with nothing but its label, which lets rules match without
      // taking a word.
      const int items = std::uniform_int_distribution<int>(0, 3)(rng);
      for (int i = 0; i < items; ++i) {
        if (std::uniform_int_distribution<int>(0, 2)(rng) == 0) {
          // One item in three refers to a rule. The number stays below `rules`, so the rule
          // exists, but it may be the current one, which is how left recursion arises.
          text += " r" + std::to_string(std::uniform_int_distribution<int>(0, rules - 1)(rng));
        } else {
          text += " " + tests[std::uniform_int_distribution<std::size_t>(0, tests.size() - 1)(rng)];
        }
      }
      text += " => a" + std::to_string(a);
    }
    text += "\n";
  }
  return text;
}

sentence_case random_sentence(std::mt19937& rng) {
  static const std::vector<std::string> pool = {"i", "ca", "va", "bo", "xa"};
  sentence_case c;
  for (const std::string& w : pool) {
    // Of the five values from -2 to 2, three add nothing, one adds the fact once and one adds it
    // twice. Words thus get no class, several classes or repeated facts.
    for (const word_class k :
         {word_class::sust, word_class::propio, word_class::verb, word_class::adj, word_class::art})
      for (int copies = std::uniform_int_distribution<int>(-2, 2)(rng); copies > 0; --copies)
        c.lex.add_fact(k, w);
  }
  // Zero is included, so the empty sentence is searched too.
  const int n = std::uniform_int_distribution<int>(0, 5)(rng);
  for (int k = 0; k < n; ++k) {
    c.words.push_back(pool[std::uniform_int_distribution<std::size_t>(0, pool.size() - 1)(rng)]);
    // Columns run 1, 5, 9 and so on; the words have at most two letters, so they do not overlap.
    c.columns.push_back(4 * k + 1);
  }
  return c;
}

// What identifies a parse, with the class each word passed as.
void describe(std::string& out, const grammar_node& n) {
  if (n.is_word) {
    out += n.text + "/" + n.took + "@" + std::to_string(n.word) + ":" + n.leaf_label;
    return;
  }
  // The rule and alternative numbers tell apart nodes whose names and labels agree, since labels
  // such as a0 recur in every rule.
  out += std::to_string(n.rule) + "." + std::to_string(n.alternative) + n.name + n.label + "(";
  for (const grammar_node& c : n.children) {
    describe(out, c);
    out += ",";
  }
  out += ")";
}

TEST(GrammarFile, SearchGivesThePlainParsesInOrderOnRandomGrammars) {
  // The fixed seed makes a run repeatable. The standard fixes the engine's numbers but not those
  // of the distributions, so another library may draw other grammars.
  std::mt19937 rng(19);
  int grammars = 0, parses = 0;
  // Ends at 300 grammars that read, or after 2000 attempts if too few do.
  for (int attempt = 0; attempt < 2000 && grammars < 300; ++attempt) {
    const std::string text = random_grammar(rng);
    std::vector<grammar_error> errors;
    const auto g = read_grammar(text, "random", errors);
    if (!g) continue;
    ++grammars;
    for (int s = 0; s < 6; ++s) {
      const sentence_case c = random_sentence(rng);
      std::vector<std::string> fast, plain;
      each_grammar_parse(*g, c.lex, c.words, c.columns, [&](const grammar_tree& t) {
        fast.emplace_back();
        describe(fast.back(), t.root);
        // The cap must equal the one in the reference search below: both lists are then cut at the
        // same parse, and grammars with a great many parses stay affordable.
        return fast.size() >= 400;
      });
      testing::plain_grammar_parses(*g, c.lex, c.words, c.columns, [&](const grammar_tree& t) {
        plain.emplace_back();
        describe(plain.back(), t.root);
        return plain.size() >= 400;
      });
      ASSERT_EQ(fast, plain) << text;
      parses += static_cast<int>(fast.size());

      std::vector<std::string> distinct, expected;
      // Here parses with the same quoted brackets count once. The expected list is built from the
      // reference by keeping first appearances, so the order is checked as well, up to 20
      // different trees.
      each_distinct_grammar_parse(
          *g, c.lex, c.words, c.columns,
          [&](grammar_tree&& t) {
            distinct.push_back(to_quoted_brackets(t));
            return distinct.size() >= 20;
          },
          [] { return false; });
      testing::plain_grammar_parses(*g, c.lex, c.words, c.columns, [&](const grammar_tree& t) {
        const std::string b = to_quoted_brackets(t);
        if (std::find(expected.begin(), expected.end(), b) == expected.end()) expected.push_back(b);
        return expected.size() >= 20;
      });
      ASSERT_EQ(distinct, expected) << text;
    }
  }
  // Without these floors the test would pass even if hardly any random grammar could be read or
  // hardly any sentence parsed.
  EXPECT_GE(grammars, 100);
  EXPECT_GT(parses, 100);
}

}  // namespace
}  // namespace zv
