#pragma once
// A grammar read from its text: rules with ordered alternatives, whose items
// are other rules, word tests, literal words and the look-ahead tests @more
// and @end. The language is described in the README ("Grammars"). Reading
// checks the whole grammar: every name defined, every test known, no rule
// that can come back to itself without taking a word, every rule reached
// from the first one (the sentence).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lexicon/lexicon.h"
#include "lexicon/word_class.h"

namespace zv {

// Where something stands in a grammar's text: line and column from 1, the
// column counted in characters.
struct text_place {
  int line = 1;
  int column = 1;
};

struct grammar_error {
  text_place at;
  std::string message;
};

// One success of a word test: what the word passed as ("sust", a list's
// name...), and how many times.
struct test_success {
  std::string_view took;
  long times = 0;
};

// A word test: factors tried in order (a | b), each the conjunction of its
// atoms (a & b).
struct word_test_def {
  struct atom {
    enum class kind : uint8_t { word_class, nominal, modifier, list, suffix, literal };
    kind what = kind::word_class;
    word_class cls = word_class::sust;
    std::size_t index = 0;  // list or suffix test
    std::string literal;    // kind::literal: the word
    std::string took;       // what a word that passes it passed as
  };
  std::vector<std::vector<atom>> factors;
};

class grammar {
 public:
  struct item {
    // A rule's result, one word that passes a test (a literal word is a
    // test of its own), or a look-ahead that takes nothing.
    enum class kind : uint8_t { rule, word, more, end };
    kind what = kind::rule;
    std::size_t rule = 0;  // kind::rule
    std::size_t test = 0;  // kind::word: index in tests
    std::string leaf_label;
    text_place at;
  };
  struct alternative {
    std::vector<item> items;
    std::string name;  // the node it builds
    text_place at;
  };
  struct rule_def {
    std::string name, label;
    uint8_t colour = 0x4F;
    std::vector<alternative> alternatives;
    text_place at;
    bool can_be_empty = false;  // some alternative may take no word
  };
  struct word_list {
    std::string name;
    std::vector<std::string> words;  // sorted
    text_place at;
  };

  std::string name;
  std::vector<rule_def> rules;  // rules[0] is the sentence
  std::vector<word_test_def> tests;
  std::vector<word_list> lists, suffixes;
  // The rules in an order where every rule comes after each rule that it can
  // run at its own start (before taking a word): the order in which a chart
  // can fill one start position.
  std::vector<std::size_t> start_order;

  // The successes of test `t` on `word`, in the test's order; empty when it
  // fails.
  std::vector<test_success> successes(std::size_t t, const lexicon& lex,
                                      std::string_view word) const;
  // The same, summed.
  long times(std::size_t t, const lexicon& lex, std::string_view word) const;
};

// Reads a grammar from its text (code page 437, or UTF-8 which is turned
// into code page 437). On errors, gives nothing and appends them to
// `errors`, in the order of their places.
std::optional<grammar> read_grammar(std::string_view text, std::string name,
                                    std::vector<grammar_error>& errors);

// "FILE:LINE:COLUMN: message".
std::string error_text(std::string_view file, const grammar_error& e);

}  // namespace zv
