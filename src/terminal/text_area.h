#pragma once
// Where the full-screen editor and viewer draw: the active window as it is
// when they open, in its current attribute. The last row is a status line
// when the window has two rows or more; the text shows on the rows above.
#include <cstdint>
#include <string_view>

#include "terminal/console.h"

namespace zv {

struct text_area {
  explicit text_area(const console& con);

  // Row `row` of the text, `shown` cut or padded to the window's width.
  void draw_row(console& con, int row, std::string_view shown) const;
  // The status line, `left` and `right` placed by status_text (text_lines.h).
  void draw_status(console& con, std::string_view left, std::string_view right) const;

  uint8_t attr;     // the text's attribute
  bool has_status;  // false in a window of one row
  int rows;         // the rows of text; the status line, when there is one, is row `rows`
  int columns;
};

}  // namespace zv
