#pragma once
// A canvas without edges: it keeps every cell written, at any row from 0
// down and any column, so that a drawing comes out whole, however far it
// runs past the window; then it gives the smallest grid that holds it.
#include <algorithm>
#include <vector>

#include "grid/canvas.h"

namespace zv {

class open_canvas : public canvas {
 public:
  // Rows and columns far beyond any drawing, yet far from overflowing.
  static constexpr int reach = 1 << 24;

  explicit open_canvas(cell blank = cell{' ', 0x07}) : blank_(blank) {
    set_own_area(cell_area{0, -reach, reach, reach});
  }
  void put_cell_char(int row, int column, uint8_t character) override {
    cell_at(row, column).character = character;
  }
  void put_cell_attr(int row, int column, uint8_t attribute) override {
    cell_at(row, column).attribute = attribute;
  }

  // The cells written, on a grid from row 0 to the last row written and from
  // column 0 (or the first column written, when that is left of 0) to the
  // last column written; `left` is that first column.
  grid_canvas grid(int& left) const {
    int right = 0;
    left = 0;
    for (const open_row& r : rows_) {
      if (r.cells.empty()) continue;
      left = std::min(left, r.first);
      right = std::max(right, r.first + static_cast<int>(r.cells.size()));
    }
    grid_canvas g(static_cast<int>(rows_.size()), right - left, blank_);
    for (int row = 0; row < static_cast<int>(rows_.size()); ++row) {
      const open_row& r = rows_[static_cast<std::size_t>(row)];
      for (std::size_t k = 0; k < r.cells.size(); ++k)
        g.at(row, r.first + static_cast<int>(k) - left) = r.cells[k];
    }
    return g;
  }

 private:
  // The cells of one row from its first column written to its last; a
  // drawing writes mostly left to right, so a row grows at its end.
  struct open_row {
    int first = 0;
    std::vector<cell> cells;
  };

  cell& cell_at(int row, int column) {
    if (row >= static_cast<int>(rows_.size())) rows_.resize(static_cast<std::size_t>(row) + 1);
    open_row& r = rows_[static_cast<std::size_t>(row)];
    if (r.cells.empty()) {
      r.first = column;
      r.cells.push_back(blank_);
    } else if (column < r.first) {
      r.cells.insert(r.cells.begin(), static_cast<std::size_t>(r.first - column), blank_);
      r.first = column;
    } else if (column >= r.first + static_cast<int>(r.cells.size())) {
      r.cells.resize(static_cast<std::size_t>(column - r.first) + 1, blank_);
    }
    return r.cells[static_cast<std::size_t>(column - r.first)];
  }

  cell blank_;
  std::vector<open_row> rows_;
};

}  // namespace zv
