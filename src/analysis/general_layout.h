#pragma once
// Drawing the parse tree of any grammar read from a file, in the style of
// the built-in grammar's drawing: the sentence as the root label on the top
// row, every phrase below its parent with its label in its colour, the
// line characters "|", "-" and "+", and every word at a leaf (the label,
// a dash line under it and the word). Unlike the built-in drawing, whose
// columns come from the words' places on the typed line, this layout gives
// every subtree a band of columns of its own, wide enough for its labels
// and words, so nothing overlaps; a parent is centred over its first and
// last child. The built-in grammar keeps its own drawing (tree_display.h).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/tree_display.h"
#include "grid/canvas.h"

namespace zv {

// One node of a parse tree of any grammar, children in word order. A word
// is a node with `is_word` set; its label, when it has one, is drawn over
// it as a leaf label (a terminal that the grammar labels). An inner node
// whose children are all unlabelled words is drawn as one leaf with the
// node's label over its words ("l" and "'" shown as "l'", "per" and "a" as
// "per a"). Nodes that hold no word (an empty alternative) are
// left out of the drawing. Texts are code page 437.
struct general_node {
  std::string label;  // "SN"; without the blanks that the drawing puts round it
  uint8_t attribute = 0x21;
  bool is_word = false;
  std::string word;
  std::vector<general_node> children;
};

// Builders for tables of trees.
general_node general_word(std::string word);
general_node general_word(std::string label, uint8_t attribute, std::string word);
general_node general_phrase(std::string label, uint8_t attribute,
                            std::vector<general_node> children);

struct general_layout_options {
  int level_height = 4;  // rows from a node's label to its children's labels
  int top_row = 0;
  int left_column = 1;  // the first column of the tree's band
  int sibling_gap = 1;  // blank columns at least between two sibling bands
};

inline constexpr uint8_t general_root_attr = 0x70;

// Draws the tree on the canvas and gives its labelled tree (labels without
// their blanks, as tree_display's drawn_node). With a root label (the
// sentence with a blank before and after it) the root shows it in 0x70 in
// place of its own label; with an empty one the root shows its label. The
// drawing never fails: a canvas with a drawing area (the screen's window)
// clips it, an open canvas keeps it whole however wide and deep.
drawn_node draw_general_tree(canvas& c, const general_node& root, std::string_view root_label,
                             const general_layout_options& options = {});

// The rows and columns that draw_general_tree fills from row 0 and column 0.
struct general_extent {
  int rows = 0;
  int columns = 0;
};
general_extent general_tree_extent(const general_node& root, std::string_view root_label,
                                   const general_layout_options& options = {});

// [O [SN [Det el] [N nen]] [SV [V menja]]]: every node with a word shows
// its label (or nothing, for a word without one) and the word, a node
// drawn as one leaf its label and its words as the leaf shows them
// ([Det l']); the nodes that hold no word are left out. Words are written as UTF-8 with
// a backslash before "[", "]" and "\", as the built-in grammar's brackets.
std::string general_brackets(const general_node& root);

}  // namespace zv
