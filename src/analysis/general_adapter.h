#pragma once
// The search's tree of a grammar read from a file, as the general layout
// takes it: a phrase keeps its rule's label (without the blanks a grammar
// may write round it) and colour, a word its leaf label, drawn in the
// leaves' colour (0x21). A phrase of a rule whose label is empty (or only
// blanks) is a helper of the grammar's: it has no node, and its words and
// phrases go to its parent in its place. The root is always a node.
#include "analysis/general_layout.h"
#include "analysis/grammar_tree.h"

namespace zv {

general_node general_tree_of(const grammar_node& node);
inline general_node general_tree_of(const grammar_tree& tree) { return general_tree_of(tree.root); }

}  // namespace zv
