#pragma once
// Where the tree drawing puts its cells: a grid addressed by (row, column)
// from the top-left corner of a window's text area. The drawing writes a
// cell's character and its attribute separately, so a line character keeps
// the attribute that the cell already had.
#include <cstdint>
#include <optional>
#include <vector>

#include "grid/screen.h"

namespace zv {

// Rows top..bottom-1 and columns left..right-1.
struct cell_area {
  int top = 0;
  int left = 0;
  int bottom = 0;
  int right = 0;
  bool holds(int row, int column) const {
    return row >= top && row < bottom && column >= left && column < right;
  }
  friend bool operator==(const cell_area&, const cell_area&) = default;
};

class canvas {
 public:
  virtual ~canvas() = default;
  virtual void put_cell_char(int row, int column, uint8_t character) = 0;
  virtual void put_cell_attr(int row, int column, uint8_t attribute) = 0;
  // The cells that a drawing may write, when the canvas sets them; without,
  // a drawing keeps to its own area (the tree drawing to the window's).
  const std::optional<cell_area>& own_area() const { return own_area_; }

 protected:
  void set_own_area(cell_area a) { own_area_ = a; }

 private:
  std::optional<cell_area> own_area_;
};

// A canvas of its own, off the screen: for drawing a tree without a
// terminal and for comparing drawings.
class grid_canvas : public canvas {
 public:
  grid_canvas(int rows, int columns, cell blank = cell{' ', 0x07})
      : rows_(rows), columns_(columns), cells_(static_cast<std::size_t>(rows * columns), blank) {}

  void put_cell_char(int row, int column, uint8_t character) override {
    at(row, column).character = character;
  }
  void put_cell_attr(int row, int column, uint8_t attribute) override {
    at(row, column).attribute = attribute;
  }
  int rows() const { return rows_; }
  int columns() const { return columns_; }
  cell& at(int row, int column) {
    return cells_[static_cast<std::size_t>(row * columns_ + column)];
  }
  const cell& at(int row, int column) const {
    return cells_[static_cast<std::size_t>(row * columns_ + column)];
  }
  // Spelt out: the base class has no comparison, so a defaulted one would
  // be deleted.
  friend bool operator==(const grid_canvas& a, const grid_canvas& b) {
    return a.rows_ == b.rows_ && a.columns_ == b.columns_ && a.cells_ == b.cells_;
  }

 private:
  int rows_;
  int columns_;
  std::vector<cell> cells_;
};

}  // namespace zv
