#pragma once
// The tree of the page at "/" as SVG: the cells of a drawing as the screen
// shows them, in a palette of the page's (every text colour at 4.5:1 or more
// on its background) or a light one for paper and lit rooms (both in the
// table of service/svg_palette.h, which the command line's pictures use
// too), with the sentence as its title and the reading as its description.
// Each rectangle and character also carries its colour's number as a class
// (b4, f15), so that the page can change the palette with its style sheet
// alone.
#include <string>
#include <string_view>

#include "grid/canvas.h"

namespace zv {

enum class page_theme { dark, light };

// "fosc" or "clar"; nothing else is a theme.
bool page_theme_named(std::string_view name, page_theme& theme);

struct page_svg_text {
  std::string id;            // prefix of the title's and description's ids, unique on the page
  std::string title;         // UTF-8
  std::string description;   // UTF-8
  bool sized_in_em = false;  // width and height in em: letters of the text's size
};

std::string page_svg(const grid_canvas& cells, page_theme theme, const page_svg_text& text);

// The colours of a theme as "#rrggbb": a character's (0-15) and a
// background's (0-7), for the page's style sheet and its tests.
const char* page_foreground(page_theme theme, int colour);
const char* page_background(page_theme theme, int colour);

// Rules of a style sheet that give the trees under `scope` (a selector)
// the light theme's colours.
std::string light_theme_rules(std::string_view scope);

}  // namespace zv
