/*
 * Matches words to the leaves of a drawn tree through their screen columns. The tree is flattened
 * into a map from column to leaf, and the word columns are then looked up in it, a miss being a
 * null pointer.
 */
#include "service/drawn_words.h"

#include <map>

namespace zv {
namespace {

void collect_leaves(const drawn_node& n, std::map<int, const drawn_node*>& by_column) {
  // Of two leaves at one column, the one visited later replaces the earlier.
  if (n.leaf) by_column[n.column] = &n;
  for (const drawn_node& child : n.children) collect_leaves(child, by_column);
}

}  // namespace

// The pointers lead into `root`, which must outlive them.
std::vector<const drawn_node*> leaves_by_word(const drawn_node& root,
                                              const std::vector<int>& columns) {
  std::map<int, const drawn_node*> by_column;
  collect_leaves(root, by_column);
  std::vector<const drawn_node*> leaves;
  leaves.reserve(columns.size());
  for (const int column : columns) {
    const auto found = by_column.find(column);
    leaves.push_back(found == by_column.end() ? nullptr : found->second);
  }
  return leaves;
}

std::vector<std::string> words_not_drawn(const drawn_node& root, const word_split& split) {
  const std::vector<const drawn_node*> leaves = leaves_by_word(root, split.columns);
  std::vector<std::string> missing;
  for (std::size_t i = 0; i < leaves.size() && i < split.words.size(); ++i)
    if (leaves[i] == nullptr) missing.push_back(split.words[i]);
  return missing;
}

}  // namespace zv
