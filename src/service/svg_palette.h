#pragma once
// The colours that the SVG pictures give the PC's colour numbers, in one
// table for the command line and the page: the screen's own (`--theme
// dark`, the default), the page's dark one (the screen's with the leaves'
// green a little lighter, for contrast on a page) and the light one (dark
// lines and letters on white, for paper and lit rooms).
#include <string_view>

namespace zv {

struct svg_palette {
  const char* foreground[16];  // "#rrggbb" for a character's colour
  const char* background[8];   // and for a background's (the high bit blinks)
};

const svg_palette& screen_palette();
const svg_palette& page_dark_palette();
const svg_palette& light_palette();

// The themes of `analyse --format svg --theme NAME`.
enum class picture_theme { dark, light };

inline constexpr std::string_view picture_theme_names[] = {"dark", "light"};

// "dark" or "light"; nothing else is a theme.
bool picture_theme_named(std::string_view name, picture_theme& theme);

// dark: the screen's colours; light: the light palette.
const svg_palette& palette_of(picture_theme theme);

}  // namespace zv
