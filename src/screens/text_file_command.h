#pragma once
// The "Tutor" and "Ajuda" commands: a text file in the viewer, or a screen
// that says it is missing.
#include <string>

#include "terminal/console.h"

namespace zv {

bool show_text_file(console& con, const std::string& name);

}  // namespace zv
