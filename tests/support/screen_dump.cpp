/*
 * Turns a screen or canvas into text for reading in test failures, one line per row.
 */
#include "support/screen_dump.h"

#include "grid/cp437.h"

namespace zv::testing {
namespace {

template <typename Grid>
std::string characters(const Grid& g, int rows, int columns) {
  std::string out;
  for (int r = 0; r < rows; ++r) {
    std::string row;
    for (int c = 0; c < columns; ++c) row += static_cast<char>(g.at(r, c).character);
    // The bar marks the row's end, so trailing blanks can be seen.
    out += cp437_to_utf8(row, true) + "|\n";
  }
  return out;
}

}  // namespace

std::string dump_characters(const screen& s) { return characters(s, screen_rows, screen_columns); }

std::string dump_characters(const grid_canvas& g) { return characters(g, g.rows(), g.columns()); }

std::string dump_attributes(const screen& s) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (int r = 0; r < screen_rows; ++r) {
    for (int c = 0; c < screen_columns; ++c) {
      const uint8_t a = s.at(r, c).attribute;
      // High half first: attribute 0x4F becomes "4F ", three characters per cell, so columns line
      // up between rows.
      out += hex[a >> 4];
      out += hex[a & 15];
      out += ' ';
    }
    out += '\n';
  }
  return out;
}

}  // namespace zv::testing
