#pragma once
// The cases of the tree display: for each kind of node, the ordered table
// of the shapes it can be drawn in, with the word-class conditions and the
// labels of each case. The display draws from these tables; the grammar's
// chart and walk read the same conditions to know, without drawing, which
// trees can be drawn.
#include <cstdint>
#include <span>
#include <string_view>

#include "lexicon/word_classes.h"

namespace zv {

// How a case places its node, given its row R and the row C = R + level
// height of its children:
enum class shape : uint8_t {
  one_leaf,                // a word under the node label, its leaf at R + h / 2
  two_leaves,              // a determiner and a head, their leaves at C
  leaf_and_subtree,        // a word's leaf and a sub-phrase, both at C
  two_leaves_and_subtree,  // a determiner, a head and the complement, at C
  lone_leaf,               // only a leaf on the node's own row, no node label
};

// Whether the shape has a sub-phrase drawn on the row of its children.
constexpr bool has_subtree(shape s) {
  return s == shape::leaf_and_subtree || s == shape::two_leaves_and_subtree;
}
// Whether the shape puts a determiner's leaf beside the head's.
constexpr bool has_determiner(shape s) {
  return s == shape::two_leaves || s == shape::two_leaves_and_subtree;
}

// What the node's complement (or a complement's clause) must be.
enum class part_need : uint8_t { none, relcl, apos, relcl_no_clause, any_relcl };

// The case holds for these classes of the determiner (an empty set when the
// node has none) and of the word (the head, or the complement's word).
using condition = bool (*)(const class_set& det, const class_set& word);

struct display_case {
  std::string_view name;  // "S1", ..., "K7", "V1", "V2"
  shape form;
  part_need part;
  condition holds;
  std::string_view det_label;   // shapes with a determiner
  std::string_view word_label;  // the head, or the word of a complement or verb
  std::string_view node_label;  // every shape but lone_leaf
  uint8_t attribute;            // of the node label
};

// The tables, in the order the display tries them.
std::span<const display_case> subject_cases();     // S1-S9
std::span<const display_case> object_cases();      // O1-O11
std::span<const display_case> complement_cases();  // K1-K7
std::span<const display_case> verb_cases();        // V1 (verb), V2 (verbp)
inline constexpr std::size_t most_cases = 11;      // the longest table

// Whether a noun phrase of role 0 (subject) or 1 (object) with this
// determiner (or none), head and complement kind matches a case of its
// table.
bool noun_phrase_case_matches(int role, bool has_det, const class_set& det, const class_set& head,
                              part_need complement);
// A relcl with no clause drawn as a lone leaf (K1-K4), a relcl drawn with its
// clause (K5, K6), an apos drawn with its object (K7).
bool lone_complement_matches(const class_set& word);
bool clause_complement_matches(const class_set& word);
bool apos_complement_matches(const class_set& word);

}  // namespace zv
