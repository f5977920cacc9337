#pragma once
// The drawing operations of the parse-tree display: characters, texts,
// centred labels and line links, clipped to the drawing area of the window
// (rows 0-22, columns 0-75). Line characters keep the attribute that their
// cell already has; texts set character and attribute.
#include <cstdint>
#include <string>
#include <string_view>

#include "grid/canvas.h"

namespace zv {

inline constexpr int drawing_rows = 23;     // rows 0-22
inline constexpr int drawing_columns = 76;  // columns 0-75

inline constexpr uint8_t leaf_label_attr = 0x21;
inline constexpr uint8_t dash_attr = 0x07;
inline constexpr uint8_t leaf_word_attr = 0x70;

// The drawing area of a canvas: the window's (above), unless the canvas
// sets its own (a canvas as large as a whole tree).
cell_area drawing_area_of(const canvas& c);

// The character alone, inside the drawing area. Negative positions are
// skipped as well, so that no caller can make the window raise an error.
void plot_char(canvas& c, int row, int column, uint8_t character);
// The text from (row, column) rightwards, stopping at the first cell that
// falls outside the drawing area.
void plot_text(canvas& c, int row, int column, std::string_view text, uint8_t attribute);
// Centred on `centre`; for an even length the left middle character lands
// on the centre (put_centred) or the right one does (put_centred_left).
void put_centred(canvas& c, int row, int centre, std::string_view text, uint8_t attribute);
void put_centred_left(canvas& c, int row, int centre, std::string_view text, uint8_t attribute);
// As many "-" as the text has characters.
std::string dash_string(std::string_view text);
// Half-open runs: rows min..max-1 of the column, columns min..max-1 of the row.
void draw_vline(canvas& c, int row_a, int row_b, int column);
void draw_hline(canvas& c, int column_a, int column_b, int row);
// A straight bar, or a bar, a hyphen run and a bar meeting at "+" corners on
// the middle row.
void draw_link(canvas& c, int row_a, int column_a, int row_b, int column_b);
// The label (0x21), its dash line (0x07) and the word (0x70) on three rows;
// the longer of label and word is centred with put_centred.
void draw_leaf(canvas& c, int row, int column, std::string_view label, std::string_view word);

}  // namespace zv
