#pragma once
// The PC text screen: 25 rows of 80 cells, each a code page 437 byte and an
// attribute byte (background in the high nibble, foreground in the low).
#include <array>
#include <cstdint>

namespace zv {

inline constexpr int screen_rows = 25;
inline constexpr int screen_columns = 80;

struct cell {
  uint8_t character = ' ';
  uint8_t attribute = 0x07;
  friend bool operator==(const cell&, const cell&) = default;
};

class screen {
 public:
  cell& at(int row, int column) { return cells_[row * screen_columns + column]; }
  const cell& at(int row, int column) const { return cells_[row * screen_columns + column]; }
  friend bool operator==(const screen&, const screen&) = default;

 private:
  std::array<cell, screen_rows * screen_columns> cells_{};
};

}  // namespace zv
