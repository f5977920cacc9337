#include "service/svg_palette.h"

namespace zv {
namespace {

constexpr svg_palette screen = {
    {"#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
     "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff"},
    {"#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa"}};

// The screen's blue on its green is 4.27:1; on this green it passes 4.5:1.
constexpr svg_palette page_dark = {
    {"#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
     "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff"},
    {"#000000", "#0000aa", "#00b800", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa"}};

// Dark lines and letters on white; the labels keep their hue on pale
// backgrounds, except the phrases' red and magenta, which stay dark (and
// darker) under their white and yellow letters: the trees' labels put yellow
// only on those two, so it stays light (7.8:1 on the red, 10.7:1 on the
// magenta; a dark yellow was 1.03:1 on the red).
constexpr svg_palette light = {
    {"#000000", "#00007a", "#005a00", "#005a5a", "#8a0000", "#6a006a", "#6a3600", "#333333",
     "#333333", "#00007a", "#005a00", "#005a5a", "#8a0000", "#6a006a", "#ffff55", "#ffffff"},
    {"#ffffff", "#d8d8ff", "#c8f0c8", "#c8f0f0", "#a00000", "#6a006a", "#f0e0c8", "#e4e4e4"}};

}  // namespace

const svg_palette& screen_palette() { return screen; }
const svg_palette& page_dark_palette() { return page_dark; }
const svg_palette& light_palette() { return light; }

bool picture_theme_named(std::string_view name, picture_theme& theme) {
  if (name == "dark") {
    theme = picture_theme::dark;
  } else if (name == "light") {
    theme = picture_theme::light;
  } else {
    return false;
  }
  return true;
}

const svg_palette& palette_of(picture_theme theme) {
  return theme == picture_theme::light ? light : screen;
}

}  // namespace zv
