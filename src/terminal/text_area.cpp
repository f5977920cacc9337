/*
 * Takes the console window's size and attribute once, at construction, and draws text rows and the
 * status line from those values.
 */
#include "terminal/text_area.h"

#include "terminal/text_lines.h"

namespace zv {

text_area::text_area(const console& con)
    : attr(con.window_attr()),
      has_status(con.window_rows() >= 2),
      rows(con.window_rows() - (has_status ? 1 : 0)),
      columns(con.window_columns()) {}

void text_area::draw_row(console& con, int row, std::string_view shown) const {
  con.field_text(row, 0, columns, shown);
  con.field_attr(row, 0, columns, attr);
}

void text_area::draw_status(console& con, std::string_view left, std::string_view right) const {
  // Row `rows` lies just below the text, inside the window only when has_status is true.
  con.field_text(rows, 0, columns, status_text(left, right, columns));
  con.field_attr(rows, 0, columns, status_attribute(attr));
}

}  // namespace zv
