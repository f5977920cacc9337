/*
 * Puts texts and line characters on a canvas, checking each cell against the canvas's own area or,
 * when it has none, the fixed window. Links and leaves are built from runs and centred texts,
 * which all end in plot_char or plot_text, so the clipping is done there alone. A later write
 * replaces an earlier character, so the order of calls decides what shows where shapes meet.
 */
#include "analysis/drawing.h"

#include <algorithm>

namespace zv {
namespace {

bool inside(const canvas& c, int row, int column) {
  if (const auto& own = c.own_area()) return own->holds(row, column);
  return row >= 0 && row < drawing_rows && column >= 0 && column < drawing_columns;
}

}  // namespace

cell_area drawing_area_of(const canvas& c) {
  return c.own_area().value_or(cell_area{0, 0, drawing_rows, drawing_columns});
}

void plot_char(canvas& c, int row, int column, uint8_t character) {
  if (inside(c, row, column)) c.put_cell_char(row, column, character);
}

void plot_text(canvas& c, int row, int column, std::string_view text, uint8_t attribute) {
  for (const char ch : text) {
    // A text that starts left of the area is dropped whole, even if its tail would reach inside.
    if (!inside(c, row, column)) return;
    c.put_cell_char(row, column, static_cast<uint8_t>(ch));
    c.put_cell_attr(row, column, attribute);
    ++column;
  }
}

void put_centred(canvas& c, int row, int centre, std::string_view text, uint8_t attribute) {
  const int length = static_cast<int>(text.size());
  // Four characters on centre 10 start at column 9; put_centred_left starts them at 8. Odd lengths
  // start alike in both.
  plot_text(c, row, centre - (length - 1) / 2, text, attribute);
}

void put_centred_left(canvas& c, int row, int centre, std::string_view text, uint8_t attribute) {
  const int length = static_cast<int>(text.size());
  plot_text(c, row, centre - length / 2, text, attribute);
}

std::string dash_string(std::string_view text) { return std::string(text.size(), '-'); }

void draw_vline(canvas& c, int row_a, int row_b, int column) {
  for (int r = std::min(row_a, row_b); r < std::max(row_a, row_b); ++r)
    plot_char(c, r, column, '|');
}

void draw_hline(canvas& c, int column_a, int column_b, int row) {
  for (int k = std::min(column_a, column_b); k < std::max(column_a, column_b); ++k)
    plot_char(c, row, k, '-');
}

void draw_link(canvas& c, int row_a, int column_a, int row_b, int column_b) {
  if (column_a == column_b) {
    draw_vline(c, row_a, row_b, column_a);
    return;
  }
  // For rows 0 and 4 the middle is 2: the bars fill rows 0-1 and 2-3, leaving row 4 for the
  // child's label.
  const int middle = (row_a + row_b) / 2;
  draw_vline(c, row_a, middle, column_a);
  draw_hline(c, column_a, column_b, middle);
  draw_vline(c, middle, row_b, column_b);
  // Corners go last, over the hyphen or bar already drawn in those cells.
  plot_char(c, middle, column_a, '+');
  plot_char(c, middle, column_b, '+');
}

void draw_leaf(canvas& c, int row, int column, std::string_view label, std::string_view word) {
  const std::string dashes = dash_string(label);
  // The dashes take the label's placement in each case, so they lie exactly under it.
  if (word.size() > label.size()) {
    put_centred_left(c, row, column, label, leaf_label_attr);
    put_centred_left(c, row + 1, column, dashes, dash_attr);
    put_centred(c, row + 2, column, word, leaf_word_attr);
  } else if (word.size() == label.size()) {
    put_centred(c, row, column, label, leaf_label_attr);
    put_centred(c, row + 1, column, dashes, dash_attr);
    put_centred(c, row + 2, column, word, leaf_word_attr);
  } else {
    put_centred(c, row, column, label, leaf_label_attr);
    put_centred(c, row + 1, column, dashes, dash_attr);
    put_centred_left(c, row + 2, column, word, leaf_word_attr);
  }
}

}  // namespace zv
