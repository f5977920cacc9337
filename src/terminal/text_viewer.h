#pragma once
// The read-only full-screen viewer, in the active window and its current
// attribute. The last row of the window is a status line; the text shows on
// the rows above it. F10 or Esc ends it, and the window is left cleared.
#include <string>

#include "terminal/console.h"

namespace zv {

void view_text(console& con, const std::string& text);

}  // namespace zv
