#pragma once
// The drawn reading's labelled tree in the notations of two LaTeX tree
// packages, beside the plain brackets (tree_output.h):
//   qtree:  \Tree [.S [.SN [.MODIF el ] [.NUCL gat ] ] [.SV [.VERB dorm ] ] ]
//   forest: \begin{forest} [S [SN [MODIF [el]] [NUCL [gat]]] [SV [VERB [dorm]]]] \end{forest}
// Words and labels are UTF-8 with LaTeX's special characters written as
// LaTeX reads them (\&, \%, \textbackslash{}...), and what the packages'
// own syntax takes ([, ], and forest's , and =) inside braces.
#include <string>
#include <string_view>

#include "analysis/tree_display.h"
#include "service/sentence_printer.h"

namespace zv {

// `root` is the root's label ("S" for the default grammar, whose drawing
// shows the sentence there); the other labels and the words are code page 437.
std::string qtree_of(const drawn_node& tree, std::string_view root);
std::string forest_of(const drawn_node& tree, std::string_view root);

// Whether the format is one of these (printed as brackets are, with the
// lines that are not the tree as LaTeX comments).
bool is_latex_tree_format(output_format f);

// A reading in a text-like format (brackets, qtree, forest): with a
// heading ("reading 2:"), before the brackets on their line, or as a
// comment on the line before a LaTeX tree. Ends with a line feed.
std::string reading_notation(output_format f, const drawn_node& tree, std::string_view root,
                             const std::string& heading);

// For the LaTeX formats, every line of `text` as a comment ("% " before
// it; empty lines stay empty); the text itself for the others.
std::string commented_for(output_format f, std::string text);

}  // namespace zv
