/*
 * Rebuilds a search tree as layout nodes by walking it depth-first, with each phrase's children
 * gathered into one list in word order before its node is made.
 */
#include "analysis/general_adapter.h"

#include "analysis/drawing.h"

namespace zv {
namespace {

std::string without_blanks(const std::string& label) {
  const auto first = label.find_first_not_of(' ');
  // Without this return, substr would throw on an empty or all-blank label.
  if (first == std::string::npos) return {};
  return label.substr(first, label.find_last_not_of(' ') - first + 1);
}

general_node word_of(const grammar_node& node) {
  const std::string label = without_blanks(node.leaf_label);
  // A label of blanks counts as none, so the layout draws a bare word.
  if (label.empty()) return general_word(node.text);
  return general_word(label, leaf_label_attr, node.text);
}

// The children of a phrase, with those of its helpers (phrases without a
// label) in their place.
void append_children(std::vector<general_node>& out, const grammar_node& phrase) {
  for (const grammar_node& c : phrase.children) {
    if (c.is_word) {
      out.push_back(word_of(c));
    } else if (without_blanks(c.label).empty()) {
      // Passing the same list flattens nested helpers too: x, helper(y, z) gives x, y, z.
      append_children(out, c);
    } else {
      std::vector<general_node> children;
      append_children(children, c);
      out.push_back(general_phrase(without_blanks(c.label), c.colour, std::move(children)));
    }
  }
}

}  // namespace

general_node general_tree_of(const grammar_node& node) {
  if (node.is_word) return word_of(node);
  std::vector<general_node> children;
  append_children(children, node);
  return general_phrase(without_blanks(node.label), node.colour, std::move(children));
}

}  // namespace zv
