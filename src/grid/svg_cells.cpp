/*
 * Draws a cell grid as SVG text in two passes: background rectangles first, then the characters,
 * because SVG paints later elements over earlier ones. Positions are cell indices times the fixed
 * cell size, and colours come from the attribute's two halves through the palette. Characters and
 * title go through code page 437 to UTF-8 and are then escaped.
 */
#include "grid/svg_cells.h"

#include "grid/cp437.h"

namespace zv {
namespace {

constexpr const char* palette[16] = {
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff"};

}  // namespace

// Quotes are left as they are, so the result fits element text but not an attribute value.
void append_xml_escaped(std::string& out, std::string_view utf8) {
  for (const char ch : utf8) {
    switch (ch) {
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '&':
        out += "&amp;";
        break;
      default:
        out += ch;
    }
  }
}

const char* pc_colour_hex(int colour) { return palette[colour & 15]; }

std::string svg_of_cells(const grid_canvas& g, std::string_view title) {
  constexpr int w = svg_cell_width, h = svg_cell_height;
  std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                    std::to_string(w * g.columns()) + "\" height=\"" +
                    std::to_string(h * g.rows()) +
                    "\" font-family=\"DejaVu Sans Mono, monospace\" font-size=\"15\">\n";
  if (!title.empty()) {
    out += "<title>";
    // The detour through code page 437 turns control characters into pictures that XML accepts.
    append_xml_escaped(out, cp437_to_utf8(utf8_to_cp437(title), true));
    out += "</title>\n";
  }
  // One rectangle for each run of cells with the same background (the PC's
  // background has the eight dark colours; the high bit is blinking).
  for (int r = 0; r < g.rows(); ++r)
    for (int c = 0; c < g.columns();) {
      // Attribute 0x9F gives 9 & 7 = 1, blue.
      const int background = (g.at(r, c).attribute >> 4) & 7;
      int end = c + 1;
      while (end < g.columns() && ((g.at(r, end).attribute >> 4) & 7) == background) ++end;
      out += "<rect x=\"" + std::to_string(c * w) + "\" y=\"" + std::to_string(r * h) +
             "\" width=\"" + std::to_string((end - c) * w) + "\" height=\"" + std::to_string(h) +
             "\" fill=\"" + palette[background] + "\"/>\n";
      // The loop header has no step; `end` is at least c + 1, so this advances.
      c = end;
    }
  for (int r = 0; r < g.rows(); ++r)
    for (int c = 0; c < g.columns(); ++c) {
      const cell& k = g.at(r, c);
      if (k.character == ' ' || k.character == 0) continue;
      // The baseline lies 14 pixels below the cell's top, and textLength asks for the cell's width
      // whatever font is used.
      out += "<text x=\"" + std::to_string(c * w) + "\" y=\"" + std::to_string(r * h + 14) +
             "\" fill=\"" + palette[k.attribute & 15] + "\" textLength=\"" + std::to_string(w) +
             "\">";
      // Control bytes show as the PC's pictures of them, which XML allows.
      append_xml_escaped(
          out,
          cp437_to_utf8(std::string_view(reinterpret_cast<const char*>(&k.character), 1), true));
      out += "</text>\n";
    }
  out += "</svg>\n";
  return out;
}

}  // namespace zv
