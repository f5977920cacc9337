#pragma once
// Texts as lists of lines, for the full-screen editor and viewer. A text is
// code page 437 with lines separated by line feeds; a tab character shows as
// blanks up to the next multiple of tab_width on the screen, while the text
// keeps the tab byte itself.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zv {

inline constexpr int tab_width = 8;

// The pieces between line feeds: a text with N line feeds gives N + 1
// lines, so "a\n" gives "a" and an empty last line. join_lines puts them
// back byte for byte: join_lines(split_lines(t)) == t for every t.
std::vector<std::string> split_lines(std::string_view text);
std::string join_lines(const std::vector<std::string>& lines);

// The screen column (from 0) at which byte `index` of `line` shows; with
// index == line.size(), the width of the whole line.
int display_column(std::string_view line, std::size_t index);

// The byte of `line` that shows at screen column `column`, or the nearest
// before it (a column inside a tab's blanks gives the tab); line.size()
// when the line is narrower.
std::size_t index_at_column(std::string_view line, int column);

// The line as it shows: every tab turned into its blanks.
std::string expand_tabs(std::string_view line);

// The status line of the editor and the viewer: `left` at the start,
// `right` ending at the last column when both fit, else right after `left`
// (the console cuts what overflows).
std::string status_text(std::string_view left, std::string_view right, int width);

// The status line's attribute: black on light grey, or light grey on black
// when the text itself is black on light grey, so that it always stands out.
inline uint8_t status_attribute(uint8_t text_attribute) {
  return text_attribute == 0x70 ? uint8_t{0x07} : uint8_t{0x70};
}

}  // namespace zv
