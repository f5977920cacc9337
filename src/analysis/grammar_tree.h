#pragma once
// The parse tree of a sentence under any grammar: a node per result of a
// rule's alternative, a leaf per word that a word item took. Reading the
// leaves left to right gives the sentence's words, each once.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/grammar_file.h"
#include "analysis/parse_tree.h"

namespace zv {

struct grammar_node {
  bool is_word = false;
  // A phrase:
  std::size_t rule = 0;                // in grammar::rules
  std::size_t alternative = 0;         // in that rule's alternatives
  std::string name;                    // the alternative's node name
  std::string label;                   // the rule's label
  uint8_t colour = 0x4F;               // the rule's colour
  std::vector<grammar_node> children;  // empty for an alternative that took nothing
  // A word:
  std::size_t word = 0;  // in the sentence
  std::string text;
  int column = 0;
  std::string took;  // the class it passed as, a list's or suffix test's name, or "\"literal\""
  std::string leaf_label;
};

struct grammar_tree {
  grammar_node root;
};

// name(child,child,...): a word as it is, a phrase that took nothing as its
// name alone: sent(nounp(determ(el),meu,relcl(avi)),none).
std::string to_brackets(const grammar_tree& t);
// The same with every word in double quotes (a quote or a backslash in it
// after a backslash), so that different trees give different texts.
std::string to_quoted_brackets(const grammar_tree& t);

// The program's own tree of a parse of the default grammar; nothing when
// the tree's nodes are not the ones that tree is made of.
std::optional<sentence> sentence_of(const grammar_tree& t);

}  // namespace zv
