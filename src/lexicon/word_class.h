#pragma once
// The ten word classes, in the fixed order of the tables in memory and in
// the lexicon file.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace zv {

enum class word_class : uint8_t { sust, propio, pronom, rel, art, adj, adv, conjunc, prepos, verb };

inline constexpr int word_class_count = 10;

inline constexpr std::array<word_class, word_class_count> all_word_classes = {
    word_class::sust,   word_class::propio, word_class::pronom, word_class::rel,
    word_class::art,    word_class::adj,    word_class::adv,    word_class::conjunc,
    word_class::prepos, word_class::verb};

// The class name as the lexicon file writes it ("sust", ..., "verb").
constexpr std::string_view class_name(word_class c) {
  constexpr std::array<std::string_view, word_class_count> names = {
      "sust", "propio", "pronom", "rel", "art", "adj", "adv", "conjunc", "prepos", "verb"};
  return names[static_cast<int>(c)];
}

// The class whose name is exactly `name`, if any.
constexpr std::optional<word_class> class_from_name(std::string_view name) {
  for (const word_class c : all_word_classes)
    if (class_name(c) == name) return c;
  return std::nullopt;
}

}  // namespace zv
