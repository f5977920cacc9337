#pragma once
// Which lexicon classes a word belongs to: the combined tests that the
// grammar and the tree display use, the class label of the word listing, and
// a compact set of a word's classes for code that tests one word many times.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "lexicon/lexicon.h"
#include "lexicon/word_class.h"

namespace zv {

// The combined classes, in the order their tests try them.
inline constexpr std::array<word_class, 3> nominal_classes = {word_class::propio, word_class::sust,
                                                              word_class::pronom};
inline constexpr std::array<word_class, 3> modifier_classes = {word_class::art, word_class::adj,
                                                               word_class::adv};

// How many times a test over the classes succeeds for the word: once per
// equal entry of each class.
int classes_count(const lexicon& lex, std::span<const word_class> classes, std::string_view word);

// propio, sust or pronom.
bool is_nominal(const lexicon& lex, std::string_view word);
// art, adj or adv.
bool is_modifier(const lexicon& lex, std::string_view word);
// In the pronom table and one of "em", "et", "es", "ens", "us", "li".
bool is_reflexive(const lexicon& lex, std::string_view word);

// How many times each combined test succeeds for the word: once per equal
// entry of each of its tables.
int nominal_count(const lexicon& lex, std::string_view word);
int modifier_count(const lexicon& lex, std::string_view word);

// The class label of the word listing, in code page 437.
std::string word_class_label(const lexicon& lex, std::string_view word);

// One bit per class, at the class's place in the order of word_class.
constexpr uint16_t class_bits(std::span<const word_class> classes) {
  uint16_t bits = 0;
  for (const word_class c : classes)
    bits = static_cast<uint16_t>(bits | (1u << static_cast<int>(c)));
  return bits;
}

// The classes of one word, and whether it is reflexive.
class class_set {
 public:
  class_set() = default;
  static class_set of(const lexicon& lex, std::string_view word);

  bool has(word_class c) const { return (bits_ >> static_cast<int>(c)) & 1u; }
  bool nominal() const { return (bits_ & nominal_mask) != 0; }
  bool modifier() const { return (bits_ & modifier_mask) != 0; }
  bool reflexive() const { return reflexive_; }
  bool empty() const { return bits_ == 0; }

  void add(word_class c) { bits_ = static_cast<uint16_t>(bits_ | bit(c)); }
  void set_reflexive(bool r) { reflexive_ = r; }

 private:
  static constexpr uint16_t bit(word_class c) { return class_bits(std::array{c}); }
  static constexpr uint16_t nominal_mask = class_bits(nominal_classes);
  static constexpr uint16_t modifier_mask = class_bits(modifier_classes);

  uint16_t bits_ = 0;
  bool reflexive_ = false;
};

}  // namespace zv
