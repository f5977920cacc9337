#pragma once
// Drawing a parse tree: the sentence as the root label on the top row, the
// phrases below it with their coloured labels, every word at a leaf.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/parse_tree.h"
#include "analysis/phrase_chain.h"
#include "grid/canvas.h"
#include "lexicon/lexicon.h"

namespace zv {

// One node of a drawn tree as the screen shows it: the label (trimmed of its
// blanks: " SN " is "SN"), its attribute, the row and column on which the
// label is centred, and either the word of a leaf or the node's children in
// word order. Phrases that the drawing leaves empty (an empty subject or verb
// part) have no node.
struct drawn_node {
  std::string label;
  uint8_t attribute = 0;
  int row = 0;
  int column = 0;
  bool leaf = false;
  std::string word;
  std::vector<drawn_node> children;
};

// Draws the tree with the root label (the sentence with a blank before and
// after it) on `top_row`, every level `level_height` rows below its parent.
// Succeeds when the tree can be drawn; a drawing that fails leaves on the
// canvas what its attempts drew. With `drawn`, a successful drawing also
// gives its labelled tree. Rows below the first level must differ from
// level_height: top_row >= 0 and level_height >= 1.
bool draw_tree(canvas& c, const lexicon& lex, int level_height, int top_row, const sentence& s,
               std::string_view root_label, drawn_node* drawn = nullptr);

// Whether draw_tree(level height 4, top row 0) succeeds; it depends only on
// the tree's shape and its words' classes.
bool tree_is_drawable(const lexicon& lex, const sentence& s);

// The same on chains, for the sentence search.
bool chain_tree_is_drawable(int level_height, int top_row, chain_view subject,
                            chain_view verb_part);
bool subject_is_drawable(int level_height, int top_row, chain_view subject);
bool verb_part_is_drawable(int level_height, int top_row, chain_view verb_part);
bool draw_chain_tree(canvas& c, int level_height, int top_row, chain_view subject,
                     chain_view verb_part, std::string_view root_label, drawn_node* drawn);
// What a failed drawing of a tree with this subject leaves on the canvas
// when the subject can be drawn and the verb part cannot.
void draw_subject_attempts(canvas& c, int level_height, int top_row, chain_view subject);
// What decides the cells that draw_subject_attempts draws: two subjects with
// equal signatures draw the same cells. Empty when the subject cannot be
// drawn (its attempts draw nothing). Only rows above `bottom`, the end of
// the drawing area, count.
std::vector<int> subject_attempts_signature(int level_height, int top_row, chain_view subject,
                                            int bottom = 23);

}  // namespace zv
