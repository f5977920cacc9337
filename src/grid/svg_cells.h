#pragma once
// A grid of cells as an SVG picture, as the PC showed it: every cell 9 by 18
// pixels on its background colour, its character in the foreground colour
// in a monospace font, in the PC's 16 colours.
#include <string>
#include <string_view>

#include "grid/canvas.h"

namespace zv {

// `title` (UTF-8) becomes the picture's title, for readers and search; none
// when empty.
std::string svg_of_cells(const grid_canvas& cells, std::string_view title = {});

inline constexpr int svg_cell_width = 9;
inline constexpr int svg_cell_height = 18;

// `utf8` appended with "<", ">" and "&" as XML writes them in text.
void append_xml_escaped(std::string& out, std::string_view utf8);

// "#aa0000" for the PC colour 4 (red).
const char* pc_colour_hex(int colour);

}  // namespace zv
