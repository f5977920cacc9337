#pragma once
// One SVG picture of several drawings one under the other (the readings of
// a sentence), each under its heading, with a blank row between two: in the
// screen's colours, the same bytes as svg_of_cells (grid/svg_cells.h) gives
// for the grid that holds them all, written part by part so that no such
// grid is made (another palette changes the colours alone). The
// picture's size comes first in the SVG, so the parts are measured first
// (measure), and then given twice, in order: once for the rectangles of
// their backgrounds and once for their characters.
#include <string>
#include <string_view>

#include "grid/canvas.h"
#include "service/output_sink.h"
#include "service/svg_palette.h"

namespace zv {

// A part: a heading row (none when empty), a row of a note under it (none
// when empty), then the grid's rows (none without a grid). The heading and
// the note are code page 437.
struct picture_part {
  std::string_view heading;
  const grid_canvas* grid = nullptr;
  std::string_view note = {};
};

class svg_picture {
 public:
  // The colours: the screen's unless another palette is given.
  explicit svg_picture(const svg_palette& palette = screen_palette()) : palette_(&palette) {}

  // Adds a part to the size of the picture.
  void measure(const picture_part& part);
  // The opening of the picture, with its size and title (UTF-8).
  std::string header(std::string_view title) const;
  // The rectangles of the next part's rows, then (after every part has
  // been given here) the characters of the next part's rows, written to
  // `out` a few rows at a time.
  void backgrounds(const picture_part& part, output_sink& out);
  void characters(const picture_part& part, output_sink& out);
  static std::string footer() { return "</svg>\n"; }

  int rows() const { return rows_; }
  int columns() const { return columns_; }

 private:
  template <typename Row>
  void each_row(const picture_part& part, int& row, Row row_cells);

  const svg_palette* palette_;
  int rows_ = 0, columns_ = 0;
  int background_row_ = 0, character_row_ = 0;
};

}  // namespace zv
