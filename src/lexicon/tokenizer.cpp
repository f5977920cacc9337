// Tokens: runs of letters (with digits and underscores after the first
// letter), numbers, and single bytes of any other sort. Blanks separate
// tokens and are never part of one.
//
// A number is its run of digits, unless the run's value passes 32767 or the
// run is followed by ".", "e" or "E" and then a digit or "-" and a digit; then
// it is the longest prefix that reads as a decimal real: digits, optionally a
// point and digits, optionally "e" or "E", an optional sign and digits. A
// real that is cut short (an exponent letter without digits, a point without
// digits after a large value) keeps only its longest well-formed prefix: the
// point or the exponent letter that has no digits after it is not taken and
// starts the next token.
#include "lexicon/tokenizer.h"

#include <cstdint>

namespace zv {
namespace {

enum class byte_sort { blank, digit, letter, other };

byte_sort sort_of(char ch) {
  const auto b = static_cast<uint8_t>(ch);
  if ((b >= 0x09 && b <= 0x0D) || b == 0x20) return byte_sort::blank;
  if (b >= 0x30 && b <= 0x39) return byte_sort::digit;
  if ((b >= 0x41 && b <= 0x5A) || (b >= 0x61 && b <= 0x7A) || (b >= 0x81 && b <= 0x9B) ||
      (b >= 0x9D && b <= 0xA7) || b == 0xA9 || b == 0xAA)
    return byte_sort::letter;
  return byte_sort::other;
}

bool is_digit_at(std::string_view s, std::size_t i) {
  return i < s.size() && sort_of(s[i]) == byte_sort::digit;
}

std::size_t digits_from(std::string_view s, std::size_t i) {
  while (is_digit_at(s, i)) ++i;
  return i;
}

// The end of the longest well-formed real that starts at 0 (which is a digit).
std::size_t real_end(std::string_view s) {
  std::size_t end = digits_from(s, 0);
  if (end < s.size() && s[end] == '.' && is_digit_at(s, end + 1)) end = digits_from(s, end + 1);
  if (end < s.size() && (s[end] == 'e' || s[end] == 'E')) {
    std::size_t at = end + 1;
    if (at < s.size() && (s[at] == '+' || s[at] == '-')) ++at;
    if (is_digit_at(s, at)) end = digits_from(s, at);
  }
  return end;
}

std::size_t number_end(std::string_view s) {
  const std::size_t run = digits_from(s, 0);
  long value = 0;
  bool large = false;
  for (std::size_t i = 0; i < run && !large; ++i) {
    value = value * 10 + (s[i] - '0');
    large = value > 32767;
  }
  bool real_follows = false;
  if (run < s.size() && (s[run] == '.' || s[run] == 'e' || s[run] == 'E')) {
    real_follows = is_digit_at(s, run + 1) ||
                   (run + 1 < s.size() && s[run + 1] == '-' && is_digit_at(s, run + 2));
  }
  return large || real_follows ? real_end(s) : run;
}

}  // namespace

std::optional<token_and_rest> front_token(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && sort_of(text[start]) == byte_sort::blank) ++start;
  if (start == text.size()) return std::nullopt;
  const std::string_view s = text.substr(start);
  std::size_t length = 1;
  switch (sort_of(s[0])) {
    case byte_sort::letter:
      while (length < s.size() && (sort_of(s[length]) == byte_sort::letter ||
                                   sort_of(s[length]) == byte_sort::digit || s[length] == '_'))
        ++length;
      break;
    case byte_sort::digit:
      length = number_end(s);
      break;
    default:
      break;
  }
  return token_and_rest{s.substr(0, length), s.substr(length)};
}

bool is_mark_token(std::string_view token) {
  return token.size() == 1 && sort_of(token[0]) == byte_sort::other;
}

word_split split_words(std::string_view text) {
  word_split out;
  int start = first_word_start;
  while (auto t = front_token(text)) {
    out.words.emplace_back(t->token);
    out.columns.push_back(word_column(start, t->token.size()));
    start = next_word_start(start, t->token.size());
    text = t->rest;
  }
  return out;
}

}  // namespace zv
