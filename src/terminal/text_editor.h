#pragma once
// The full-screen text editor, in the active window and its current
// attribute. The last row of the window is a status line; the text shows on
// the rows above it. F10 ends and gives the edited text; Esc ends and gives
// back the text it was given, unchanged. The window is left cleared.
#include <string>

#include "terminal/console.h"

namespace zv {

std::string edit_text(console& con, const std::string& text);

}  // namespace zv
