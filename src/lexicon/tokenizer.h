#pragma once
// Cutting a sentence line into words and giving each word its screen column.
// The line is code page 437; words are never converted (no case folding).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zv {

struct token_and_rest {
  std::string_view token;
  std::string_view rest;
};

// The first token of `text` and the text after it; nothing when the text
// holds only blanks.
std::optional<token_and_rest> front_token(std::string_view text);

// Whether the token is a single byte that is neither a letter nor a digit:
// a punctuation mark, an apostrophe, a hyphen, a symbol.
bool is_mark_token(std::string_view token);

// The column of a word that starts at `start`: the middle of the word,
// rounded to the right.
inline int word_column(int start, std::size_t length) {
  return start + static_cast<int>((length + 1) / 2);
}

// Where the word after a word of `length` bytes starting at `start` begins.
inline int next_word_start(int start, std::size_t length) {
  return start + static_cast<int>(length) + 5;
}

inline constexpr int first_word_start = 4;

struct word_split {
  std::vector<std::string> words;
  std::vector<int> columns;
};

// Every token of `text` with its column, the first word starting at column
// 4; for callers that ask the user nothing about unknown words.
word_split split_words(std::string_view text);

}  // namespace zv
