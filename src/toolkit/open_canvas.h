#pragma once
// A canvas without edges: it keeps every cell written, at any row from 0
// down and any column, so that a drawing comes out whole, however far it
// runs past the window; then it gives the smallest grid that holds it.
#include <algorithm>
#include <map>
#include <utility>

#include "toolkit/canvas.h"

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
    int bottom = 0, right = 0;
    left = 0;
    for (const auto& [at, c] : cells_) {
      bottom = std::max(bottom, at.first + 1);
      left = std::min(left, at.second);
      right = std::max(right, at.second + 1);
    }
    grid_canvas g(bottom, right - left, blank_);
    for (const auto& [at, c] : cells_) g.at(at.first, at.second - left) = c;
    return g;
  }

 private:
  cell& cell_at(int row, int column) {
    return cells_.try_emplace(std::pair{row, column}, blank_).first->second;
  }

  cell blank_;
  std::map<std::pair<int, int>, cell> cells_;
};

}  // namespace zv
