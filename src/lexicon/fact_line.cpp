#include "lexicon/fact_line.h"

#include <cstring>
#include <limits>

namespace zv {
namespace {

int clamp_count(std::size_t n) {
  constexpr auto most = static_cast<std::size_t>(std::numeric_limits<int>::max());
  return static_cast<int>(n < most ? n : most);
}

fact_line failure(int error, std::size_t consumed) {
  fact_line result;
  result.error = error;
  result.consumed = clamp_count(consumed);
  return result;
}

bool ends_class_name(char c) { return c == '(' || c == ')' || c == ',' || c == ']'; }

}  // namespace

fact_line parse_fact_line(std::string_view line, std::string& scratch) {
  const std::size_t n = line.size();
  std::size_t p = 0;
  while (p < n && !ends_class_name(line[p])) ++p;
  const auto cls = class_from_name(line.substr(0, p));
  if (!cls) return failure(error_code::bad_class_name, p);
  if (p == n || line[p] != '(') return failure(error_code::no_opening_paren, p + 1);
  ++p;
  if (p == n || line[p] != '"') return failure(error_code::no_opening_quote, p);
  const std::size_t start = ++p;

  fact_line result;
  result.cls = *cls;
  // Most words hold no backslash: then the word is the text up to the next
  // double quote, taken as it stands.
  const void* quote = std::memchr(line.data() + start, '"', n - start);
  const std::size_t close =
      quote ? static_cast<std::size_t>(static_cast<const char*>(quote) - line.data()) : n;
  if (!std::memchr(line.data() + start, '\\', close - start)) {
    result.word = line.substr(start, close - start);
    p = close;
  } else {
    scratch.clear();
    while (p < n && line[p] != '"') {
      if (line[p] == '\\' && p + 1 < n) {
        const char next = line[p + 1];
        if (next == 'n' || next == '\\' || next == '"') {
          scratch += next == 'n' ? '\n' : next;
          p += 2;
          continue;
        }
      }
      // A backslash before any other character stays a backslash, and the
      // character after it is read normally.
      scratch += line[p++];
    }
    result.word = scratch;
  }
  // A word left open at the end of the line: the reader stands at the line
  // end, which is where the ")" should have been, so it counts as the
  // character that should have been ")" at position n: n + 1 consumed, the
  // same count a line that ends right after the closing quote gives.
  if (p == n) return failure(error_code::no_closing_paren, n + 1);
  ++p;  // the closing double quote
  if (p == n || line[p] != ')') return failure(error_code::no_closing_paren, p + 1);
  return result;
}

void append_fact_line(std::string& out, word_class c, std::string_view word) {
  out += class_name(c);
  out += "(\"";
  const auto special = [](char ch) { return ch == '\n' || ch == '"' || ch == '\\' || ch == '\r'; };
  for (std::size_t i = 0; i < word.size();) {
    std::size_t j = i;
    while (j < word.size() && !special(word[j])) ++j;
    out.append(word.data() + i, j - i);
    if (j == word.size()) break;
    switch (word[j]) {
      case '\n':
        out += "\\n";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      default:
        out += ' ';  // a carriage return: the file keeps them only at line ends
    }
    i = j + 1;
  }
  out += "\")\r\n";
}

}  // namespace zv
