/*
 * Answers what a word is from its entries in the lexicon: sums of counts over groups of classes, a
 * Catalan label, and a set of classes with a reflexive flag. All of it reads the lexicon afresh at
 * each call and keeps nothing. The yes-or-no tests rest on the sums, and the set takes its flag
 * from the same reflexive test that callers can use alone.
 */
#include "lexicon/word_classes.h"

#include <array>

#include "grid/cp437.h"

namespace zv {
namespace {

bool in(const lexicon& lex, word_class c, std::string_view w) { return lex.has_word(c, w); }

// The class names of the labels, without the trailing blank of "substantiu ".
std::string class_label_text(word_class c) {
  switch (c) {
    case word_class::sust:
      return "substantiu";
    case word_class::propio:
      return "nom propi";
    case word_class::pronom:
      return "pronom";
    case word_class::art:
      return "article";
    case word_class::adj:
      return "adjectiu";
    case word_class::adv:
      return "adverbi";
    default:
      return std::string(class_name(c));
  }
}

}  // namespace

bool is_nominal(const lexicon& lex, std::string_view w) { return nominal_count(lex, w) > 0; }
bool is_modifier(const lexicon& lex, std::string_view w) { return modifier_count(lex, w) > 0; }

// Adds up entries, not classes: a word found in two of the classes counts in both.
int classes_count(const lexicon& lex, std::span<const word_class> classes, std::string_view w) {
  int n = 0;
  for (const word_class c : classes) n += lex.count(c, w);
  return n;
}

int nominal_count(const lexicon& lex, std::string_view w) {
  return classes_count(lex, nominal_classes, w);
}

int modifier_count(const lexicon& lex, std::string_view w) {
  return classes_count(lex, modifier_classes, w);
}

// Being in the list is not enough: the lexicon must also hold the word as a pronoun, in exactly
// these bytes, since case is not folded.
bool is_reflexive(const lexicon& lex, std::string_view w) {
  if (!in(lex, word_class::pronom, w)) return false;
  static constexpr std::array<std::string_view, 6> reflexives = {"em",  "et", "es",
                                                                 "ens", "us", "li"};
  for (const std::string_view r : reflexives)
    if (w == r) return true;
  return false;
}

std::string word_class_label(const lexicon& lex, std::string_view w) {
  const bool sust = in(lex, word_class::sust, w), propio = in(lex, word_class::propio, w),
             pronom = in(lex, word_class::pronom, w);
  const bool art = in(lex, word_class::art, w), adj = in(lex, word_class::adj, w),
             adv = in(lex, word_class::adv, w);
  // Order decides here: a noun that is also a verb stops at this rule, while a word in both sust
  // and propio falls through to the later ones.
  if (sust && !pronom && !propio) return "substantiu ";
  if (propio && !sust && !pronom) return "nom propi";
  if (pronom && !sust && !propio) return "pronom";
  if (in(lex, word_class::rel, w)) return "relatiu";
  if (in(lex, word_class::verb, w)) return "verb";
  if (art && !adj && !adv) return "article";
  if (adj && !art && !adv) return "adjectiu";
  if (adv && !art && !adj) return "adverbi";
  if (in(lex, word_class::conjunc, w)) return "conjunció"_cp;
  if (in(lex, word_class::prepos, w)) return "preposició"_cp;
  // A word in several of the nominal classes, or of the modifier classes, and
  // in no class that a rule above names: name all of those classes rather
  // than call a word of the lexicon unknown.
  std::string joined;
  // A word only in sust and propio gives "substantiu/nom propi"; with adj added it has already
  // returned "adjectiu" above.
  for (const word_class c : {word_class::sust, word_class::propio, word_class::pronom,
                             word_class::art, word_class::adj, word_class::adv}) {
    if (!in(lex, c, w)) continue;
    if (!joined.empty()) joined += '/';
    joined += class_label_text(c);
  }
  // Empty only for a word in none of the ten classes, as the other four have returned by now.
  return joined.empty() ? "paraula desconeguda" : joined;
}

class_set class_set::of(const lexicon& lex, std::string_view w) {
  class_set s;
  for (const word_class c : all_word_classes)
    if (lex.has_word(c, w)) s.add(c);
  s.set_reflexive(is_reflexive(lex, w));
  return s;
}

}  // namespace zv
