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

// Appends the line that stores `word` in class `c`, CR LF included.
void append_fact_line(std::string& out, word_class c, std::string_view word);

// The same line written at `out`, which has room for
// fact_line_room(c, word) characters; gives the end of what was written.
char* write_fact_line(char* out, word_class c, std::string_view word);
inline std::size_t fact_line_room(word_class c, std::string_view word) {
  return class_name(c).size() + 2 * word.size() + 6;
}

}  // namespace zv
