/*
 * Converts between a text and its lines, and between byte indexes and screen columns, where a tab
 * reaches to the next multiple of tab_width. Joining split lines gives back the same bytes.
 */
#include "terminal/text_lines.h"

#include <algorithm>
#include <cstring>

namespace zv {

namespace {

// An empty view may hold a null pointer, which memchr must not get.
bool has_tab(std::string_view line) {
  return !line.empty() && std::memchr(line.data(), '\t', line.size()) != nullptr;
}

// A column already on a stop moves on to the following one: were tab_width 8, 7 would give 8 and 8
// would give 16.
int next_stop(int column) { return (column / tab_width + 1) * tab_width; }

}  // namespace

std::vector<std::string> split_lines(std::string_view text) {
  // Counting the lines first spares the regrowth of a vector of strings.
  std::vector<std::string> lines;
  lines.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) break;
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  // What follows the last newline is a line even when empty, so "a\n" gives two lines and an empty
  // text one; the result is never empty.
  lines.emplace_back(text.substr(start));
  return lines;
}

std::string join_lines(const std::vector<std::string>& lines) {
  std::size_t size = lines.empty() ? 0 : lines.size() - 1;
  for (const auto& l : lines) size += l.size();
  std::string text;
  text.reserve(size);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += '\n';
    text += lines[i];
  }
  return text;
}

// Lines without tabs, nearly all of them, map bytes to columns one to one;
// only lines with a tab pay for a walk from their start.
int display_column(std::string_view line, std::size_t index) {
  if (index > line.size()) index = line.size();
  const std::string_view before = line.substr(0, index);
  if (!has_tab(before)) return static_cast<int>(index);
  int column = 0;
  for (const char c : before) column = c == '\t' ? next_stop(column) : column + 1;
  return column;
}

std::size_t index_at_column(std::string_view line, int column) {
  if (column <= 0) return 0;
  if (!has_tab(line)) return std::min(line.size(), static_cast<std::size_t>(column));
  int at = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const int next = line[i] == '\t' ? next_stop(at) : at + 1;
    // A column within a tab's blanks gives the tab's own index.
    if (next > column) return i;
    at = next;
  }
  return line.size();
}

std::string expand_tabs(std::string_view line) {
  if (!has_tab(line)) return std::string(line);
  std::string out;
  out.reserve(line.size() + tab_width);
  for (const char c : line) {
    if (c != '\t') {
      out += c;
      continue;
    }
    // Each byte in `out` fills one column, so its size is the current column.
    out.append(static_cast<std::size_t>(next_stop(static_cast<int>(out.size())) -
                                        static_cast<int>(out.size())),
               ' ');
  }
  return out;
}

std::string status_text(std::string_view left, std::string_view right, int width) {
  std::string out(left);
  const auto room = static_cast<std::size_t>(std::max(width, 0));
  // Width 20 with 5 and 6 bytes gets 9 blanks. Without room for two blanks, two go in anyway and
  // the result exceeds `width`; testing the sum first keeps the unsigned subtraction from
  // wrapping.
  out.append(left.size() + 2 + right.size() <= room ? room - left.size() - right.size() : 2, ' ');
  out += right;
  return out;
}

}  // namespace zv
