#pragma once
// An open canvas (as large as the drawing) with a bound on its cells: a
// write that would make the grid it gives larger than the bound is not
// kept, and the canvas remembers that the drawing did not fit. The drawing
// goes on to its end all the same (the tree drawing does not look at the
// canvas), so its labelled tree is right; only its cells are missing.
#include <algorithm>
#include <cstdint>

#include "grid/open_canvas.h"

namespace zv {

class bounded_canvas : public canvas {
 public:
  explicit bounded_canvas(std::uint64_t most_cells) : most_(most_cells) {
    set_own_area(*cells_.own_area());
  }
  void put_cell_char(int row, int column, uint8_t character) override {
    if (fits(row, column)) cells_.put_cell_char(row, column, character);
  }
  void put_cell_attr(int row, int column, uint8_t attribute) override {
    if (fits(row, column)) cells_.put_cell_attr(row, column, attribute);
  }

  bool overflowed() const { return overflowed_; }
  // As open_canvas::grid: from row 0 and from column 0 (or further left).
  grid_canvas grid(int& left) const { return cells_.grid(left); }

 private:
  // The grid from row 0 to `rows` - 1 and from column `left_` to `right_`
  // - 1, with 0 always inside, as open_canvas gives it.
  bool fits(int row, int column) {
    const int rows = std::max(rows_, row + 1);
    const int left = std::min(left_, column);
    const int right = std::max(right_, column + 1);
    if (static_cast<std::uint64_t>(rows) * static_cast<std::uint64_t>(right - left) > most_) {
      overflowed_ = true;
      return false;
    }
    rows_ = rows;
    left_ = left;
    right_ = right;
    return true;
  }

  open_canvas cells_;
  std::uint64_t most_;
  int rows_ = 0, left_ = 0, right_ = 0;
  bool overflowed_ = false;
};

}  // namespace zv
