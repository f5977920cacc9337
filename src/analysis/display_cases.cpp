/*
 * Holds the display's cases as constant tables and answers whether a phrase fits one of them. Each
 * row pairs a shape and a complement kind with a predicate on word classes, so drawing and the
 * yes-or-no queries share one set of conditions. The queries filter rows by shape or complement
 * kind, then call the predicate, and stop at the first match. Row order does not change their
 * answer, but it decides which labels a word gets when several rows hold.
 */
#include "analysis/display_cases.h"

#include <array>

namespace zv {
namespace {

// These predicates share one signature so the tables can store them as plain function pointers; an
// unnamed parameter is one the case does not look at.
bool nominal_head(const class_set&, const class_set& h) { return h.nominal(); }
bool not_nominal_head(const class_set&, const class_set& h) { return !h.nominal(); }
bool modifier_head(const class_set&, const class_set& h) { return h.modifier(); }
bool nominal_head_modifier_det(const class_set& d, const class_set& h) {
  return h.nominal() && d.modifier();
}
// The head is ignored: a preposition as determiner is enough, whatever word follows it.
bool prepos_det(const class_set& d, const class_set&) { return d.has(word_class::prepos); }
bool adv_det_adv_head(const class_set& d, const class_set& h) {
  return d.has(word_class::adv) && h.has(word_class::adv);
}
bool adv_head(const class_set&, const class_set& h) { return h.has(word_class::adv); }
bool adj_head(const class_set&, const class_set& h) { return h.has(word_class::adj); }
bool adv_head_modifier_det(const class_set& d, const class_set& h) {
  return h.has(word_class::adv) && d.modifier();
}
bool adj_head_adv_det(const class_set& d, const class_set& h) {
  return h.has(word_class::adj) && d.has(word_class::adv);
}
bool modifier_word(const class_set&, const class_set& w) { return w.modifier(); }
bool propio_word(const class_set&, const class_set& w) { return w.has(word_class::propio); }
bool reflexive_word(const class_set&, const class_set& w) { return w.nominal() && w.reflexive(); }
bool nominal_word(const class_set&, const class_set& w) { return w.nominal(); }
bool rel_word(const class_set&, const class_set& w) { return w.has(word_class::rel); }
bool conjunc_word(const class_set&, const class_set& w) { return w.has(word_class::conjunc); }
bool prepos_word(const class_set&, const class_set& w) { return w.has(word_class::prepos); }
bool any_word(const class_set&, const class_set&) { return true; }

constexpr uint8_t red_white = 0x4F, red_yellow = 0x4E, magenta = 0x5E;

using enum shape;
using enum part_need;

// S1 and S2 are complementary, so a single word without complement always has a subject case.
// Order matters further down: S7 precedes S8, so a head that is both modifier and nominal is
// labelled MODIF, not NUCL. Likewise S3 takes a determiner that is both modifier and preposition
// before S4 can, if the head is nominal.
constexpr std::array<display_case, 9> subject_table = {{
    {"S1", one_leaf, none, not_nominal_head, "", " ??? ", " ? ", red_white},
    {"S2", one_leaf, none, nominal_head, "", " NUCL ", " SN ", red_white},
    {"S3", two_leaves, none, nominal_head_modifier_det, " MODIF ", " NUCL ", " SN ", red_white},
    {"S4", two_leaves, none, prepos_det, " PREP ", " * ", " COMPL ", red_yellow},
    {"S5", leaf_and_subtree, relcl, nominal_head, "", " SUBS ", " SN ", red_white},
    {"S6", leaf_and_subtree, apos, nominal_head, "", " SUBS ", " SN ", red_white},
    {"S7", two_leaves_and_subtree, relcl, modifier_head, " MODIF ", " MODIF ", " SN ", red_white},
    {"S8", two_leaves_and_subtree, relcl, nominal_head, " MODIF ", " NUCL ", " SN ", red_white},
    {"S9", two_leaves_and_subtree, apos, nominal_head, " MODIF ", " NUCL ", " SN ", red_white},
}};

// Unlike subjects, a lone object word must be nominal, adverb or adjective, tried in that order by
// O1, O8 and O9. No row has an apos complement, so an object with one never matches.
constexpr std::array<display_case, 11> object_table = {{
    {"O1", one_leaf, none, nominal_head, "", " SUBS ", " COMPL ", red_yellow},
    {"O2", two_leaves, none, nominal_head_modifier_det, " MODIF ", " SUBS ", " COMPL ", red_yellow},
    {"O3", two_leaves, none, prepos_det, " PREP ", " * ", " COMPL ", red_yellow},
    {"O4", leaf_and_subtree, relcl, nominal_head, "", " SUBS ", " COMPL ", red_white},
    {"O5", two_leaves_and_subtree, relcl, modifier_head, " MODIF ", " MODIF ", " COMPL ",
     red_yellow},
    {"O6", two_leaves_and_subtree, relcl, nominal_head, " MODIF ", " NUCL ", " COMPL ", red_yellow},
    {"O7", two_leaves, none, adv_det_adv_head, " ADV ", " ADV ", " COMPL ", red_yellow},
    {"O8", one_leaf, none, adv_head, "", " ADV ", " COMPL ", red_yellow},
    {"O9", one_leaf, none, adj_head, "", " ADJ ", " PN ", red_white},
    {"O10", two_leaves, none, adv_head_modifier_det, " DET ", " ADV ", " COMPL ", red_yellow},
    {"O11", two_leaves, none, adj_head_adv_det, " ADV ", " DET ", " COMPL ", red_yellow},
}};

// K3 must stay before K4: every reflexive word it accepts is also nominal, so K4 placed first
// would take them all and REFL would never be used. The conditions here look only at the word,
// never at a determiner.
constexpr std::array<display_case, 7> complement_table = {{
    {"K1", lone_leaf, relcl_no_clause, modifier_word, "", " COMPL ", "", 0},
    {"K2", lone_leaf, relcl_no_clause, propio_word, "", " COMPL ", "", 0},
    {"K3", lone_leaf, relcl_no_clause, reflexive_word, "", " REFL ", "", 0},
    {"K4", lone_leaf, relcl_no_clause, nominal_word, "", " NUCL ", "", 0},
    {"K5", leaf_and_subtree, any_relcl, rel_word, "", " REL", " CLREL ", magenta},
    {"K6", leaf_and_subtree, any_relcl, conjunc_word, "", " CONJ ", " CLCONJ ", magenta},
    {"K7", leaf_and_subtree, apos, prepos_word, "", " NEXE ", " SP ", magenta},
}};

// Both conditions hold for every word, so only the shape tells the two cases apart.
constexpr std::array<display_case, 2> verb_table = {{
    {"V1", one_leaf, none, any_word, "", " VERB ", " SV ", red_white},
    {"V2", leaf_and_subtree, none, any_word, "", " VERB ", " SV ", red_white},
}};

// Ties the shared constant to the longest table: adding a twelfth object row stops the build until
// most_cases is raised as well.
static_assert(object_table.size() == most_cases);

}  // namespace

std::span<const display_case> subject_cases() { return subject_table; }
std::span<const display_case> object_cases() { return object_table; }
std::span<const display_case> complement_cases() { return complement_table; }
std::span<const display_case> verb_cases() { return verb_table; }

namespace {

// A row counts only if its shape agrees on having a determiner, its complement kind is equal and
// its condition holds. For example, a nominal head with no determiner and a relcl passes over S1
// to S4 and matches S5; with a modifier as determiner it needs S7 or S8 instead.
template <std::size_t N>
bool some_case(const std::array<display_case, N>& table, bool has_det, const class_set& det,
               const class_set& head, part_need complement) {
  for (const display_case& c : table)
    if (has_determiner(c.form) == has_det && c.part == complement && c.holds(det, head))
      return true;
  return false;
}

}  // namespace

bool noun_phrase_case_matches(int role, bool has_det, const class_set& det, const class_set& head,
                              part_need complement) {
  if (role == 0) return some_case(subject_table, has_det, det, head, complement);
  // Any role other than 0 is treated as an object.
  return some_case(object_table, has_det, det, head, complement);
}

namespace {

bool some_complement_case(part_need need, const class_set& w) {
  // The empty set stands in for the determiner, which these conditions ignore. The kind is
  // compared exactly, so a rel word matches K5 under any_relcl, but under relcl_no_clause it needs
  // one of K1 to K4.
  for (const display_case& c : complement_table)
    if (c.part == need && c.holds(class_set{}, w)) return true;
  return false;
}

}  // namespace

bool lone_complement_matches(const class_set& w) {
  return some_complement_case(part_need::relcl_no_clause, w);
}
bool clause_complement_matches(const class_set& w) {
  return some_complement_case(part_need::any_relcl, w);
}
bool apos_complement_matches(const class_set& w) {
  return some_complement_case(part_need::apos, w);
}

}  // namespace zv
