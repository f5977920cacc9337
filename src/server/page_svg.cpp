/*
 * Draws a grid of character cells as an SVG picture, in two passes: first the backgrounds as
 * rectangles, then the visible characters over them. A cell's attribute gives both colour numbers,
 * which index the theme's palette. Shapes carry the colour as a fill attribute and its number as a
 * class; style rules win over such attributes, so the output of light_theme_rules can recolour a
 * finished picture.
 */
#include "server/page_svg.h"

#include "grid/cp437.h"
#include "grid/svg_cells.h"
#include "service/svg_palette.h"

namespace zv {
namespace {

const svg_palette& palette_of(page_theme theme) {
  return theme == page_theme::dark ? page_dark_palette() : light_palette();
}

// Going byte by byte is sound for UTF-8, as no byte of a longer character equals a quote.
void append_attribute_text(std::string& out, std::string_view utf8) {
  for (const char ch : utf8) {
    if (ch == '"') {
      out += "&quot;";
    } else {
      const char one[1] = {ch};
      append_xml_escaped(out, std::string_view(one, 1));
    }
  }
}

}  // namespace

bool page_theme_named(std::string_view name, page_theme& theme) {
  if (name == "fosc") {
    theme = page_theme::dark;
  } else if (name == "clar") {
    theme = page_theme::light;
  } else {
    // An unknown name leaves theme as the caller had it.
    return false;
  }
  return true;
}

const char* page_foreground(page_theme theme, int colour) {
  // The mask keeps the index within the 16 colours, so 17 gives colour 1; backgrounds wrap at 8 in
  // the same way.
  return palette_of(theme).foreground[colour & 15];
}

const char* page_background(page_theme theme, int colour) {
  return palette_of(theme).background[colour & 7];
}

std::string light_theme_rules(std::string_view scope) {
  // The scope is put before each rule, as in ".tema-clar .b4{fill:...}". It must be one selector:
  // in a list with commas only the last would be joined to the class.
  const svg_palette& light = light_palette();
  std::string out;
  for (int c = 0; c < 8; ++c)
    out += std::string(scope) + " .b" + std::to_string(c) + "{fill:" + light.background[c] + "}";
  for (int c = 0; c < 16; ++c)
    out += std::string(scope) + " .f" + std::to_string(c) + "{fill:" + light.foreground[c] + "}";
  return out;
}

std::string page_svg(const grid_canvas& g, page_theme theme, const page_svg_text& text) {
  constexpr int w = svg_cell_width, h = svg_cell_height;
  // The letters are 15 units high in a cell of 9 by 18: in em, 0.6 by 1.2.
  const auto em = [](int tenths) {
    // Works in whole tenths to avoid floating point: 7 columns are 42 tenths, "4.2em", and 10
    // columns are 60, "6em".
    return std::to_string(tenths / 10) +
           (tenths % 10 != 0 ? "." + std::to_string(tenths % 10) : "") + "em";
  };
  const std::string view_width = std::to_string(w * g.columns()),
                    view_height = std::to_string(h * g.rows());
  // Only the outer size changes unit; the viewBox stays in cell units, so the drawing inside is
  // the same either way.
  const std::string width = text.sized_in_em ? em(6 * g.columns()) : view_width;
  const std::string height = text.sized_in_em ? em(12 * g.rows()) : view_height;
  std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + width + "\" height=\"" +
                    height + "\" viewBox=\"0 0 " + view_width + " " + view_height +
                    "\" font-family=\"DejaVu Sans Mono, monospace\" "
                    "role=\"img\" aria-labelledby=\"";
  append_attribute_text(out, text.id);
  out += "-t ";
  append_attribute_text(out, text.id);
  out += "-d\" class=\"arbre-svg\">\n<title id=\"";
  append_attribute_text(out, text.id);
  out += "-t\">";
  append_xml_escaped(out, text.title);
  out += "</title>\n<desc id=\"";
  append_attribute_text(out, text.id);
  out += "-d\">";
  append_xml_escaped(out, text.description);
  // The letters' size is given inside, so that the picture's own em, which
  // sizes it, is the page's text.
  out += "</desc>\n<g font-size=\"15\" aria-hidden=\"true\">\n";
  for (int r = 0; r < g.rows(); ++r)
    for (int c = 0; c < g.columns();) {
      // Bits 4 to 6 hold the background and the low four the character's colour: 0x1E is 14 on 1.
      // Neighbours with the same background share a rectangle, so a row of 1, 1, 1, 4 gives one 27
      // units wide and one of 9.
      const int background = (g.at(r, c).attribute >> 4) & 7;
      int end = c + 1;
      while (end < g.columns() && ((g.at(r, end).attribute >> 4) & 7) == background) ++end;
      out += "<rect class=\"b" + std::to_string(background) + "\" x=\"" + std::to_string(c * w) +
             "\" y=\"" + std::to_string(r * h) + "\" width=\"" + std::to_string((end - c) * w) +
             "\" height=\"" + std::to_string(h) + "\" fill=\"" +
             page_background(theme, background) + "\"/>\n";
      c = end;
    }
  for (int r = 0; r < g.rows(); ++r)
    for (int c = 0; c < g.columns(); ++c) {
      const cell& k = g.at(r, c);
      // Blank cells need no text element; their background is already drawn.
      if (k.character == ' ' || k.character == 0) continue;
      const int foreground = k.attribute & 15;
      // The baseline lies 14 units below the cell's top, and textLength holds the character to the
      // cell's width whatever font is found.
      out += "<text class=\"f" + std::to_string(foreground) + "\" x=\"" + std::to_string(c * w) +
             "\" y=\"" + std::to_string(r * h + 14) + "\" fill=\"" +
             page_foreground(theme, foreground) + "\" textLength=\"" + std::to_string(w) + "\">";
      append_xml_escaped(
          out,
          cp437_to_utf8(std::string_view(reinterpret_cast<const char*>(&k.character), 1), true));
      out += "</text>\n";
    }
  out += "</g>\n</svg>\n";
  return out;
}

}  // namespace zv
