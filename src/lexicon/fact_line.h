#pragma once
// One line of the lexicon file: `class("word")`. The reader and the writer
// of the whole file, and the fuzz target, share these two functions.
#include <string>
#include <string_view>

#include "lexicon/word_class.h"

namespace zv {

namespace error_code {
inline constexpr int no_opening_quote = 1103;  // the character after "(" is not a double quote
inline constexpr int bad_class_name = 1107;    // not one of the ten class names
inline constexpr int no_opening_paren = 1108;  // the character after the class name is not "("
inline constexpr int no_closing_paren = 1109;  // the character after the word is not ")"
}  // namespace error_code

struct fact_line {
  int error = 0;     // 0 for a good line, else one of the four numbers above
  int consumed = 0;  // on an error: the characters of the line read when it was found
  word_class cls = word_class::sust;
  std::string_view word;    // on success: the unescaped word
  bool text_after = false;  // on success: more than blanks follows the ")", and is ignored
};

// Parses one line as read: without its line feed and without carriage
// returns. The word may point into `line` or into `scratch`.
fact_line parse_fact_line(std::string_view line, std::string& scratch);

// The usual line at `p`, taken whole in one pass: a class name, "(" and a
// double quote, a word without backslashes, carriage returns or line feeds,
// a double quote and ")", then CR LF or LF. Anything else (an escape, text
// after the fact, a bad line, a line that runs up to `end`) gives a result
// with next == nullptr, and is for parse_fact_line. Reads no byte at or
// past `end`.
struct plain_fact_line {
  const char* next = nullptr;  // the byte after the line feed
  word_class cls = word_class::sust;
  std::string_view word;    // in the line
  std::size_t length = 0;   // the line's bytes before its line end
  bool high_bytes = false;  // the word has bytes above 0x7F
  bool backslash = false;   // (next == nullptr) the word has a backslash
};
plain_fact_line parse_plain_fact_line(const char* p, const char* end);

// The same line with backslashes in its word, which is unescaped into
// `scratch` as parse_fact_line does it: anything else about the line (a
// carriage return or line feed in the word or after a backslash, text
// after the fact, a bad line, a line that runs up to `end`) gives next ==
// nullptr, for parse_fact_line.
plain_fact_line parse_escaped_fact_line(const char* p, const char* end, std::string& scratch);

// Appends the line that stores `word` in class `c`, CR LF included.
void append_fact_line(std::string& out, word_class c, std::string_view word);

// The same line written at `out`, which has room for
// fact_line_room(c, word) characters; gives the end of what was written.
char* write_fact_line(char* out, word_class c, std::string_view word);
inline std::size_t fact_line_room(word_class c, std::string_view word) {
  return class_name(c).size() + 2 * word.size() + 6;
}

}  // namespace zv
