#pragma once
// Readable dumps of screens for test failures: every row's characters, and
// every row's attributes as hexadecimal digits.
#include <string>

#include "grid/canvas.h"
#include "grid/screen.h"

namespace zv::testing {

std::string dump_characters(const screen& s);
std::string dump_attributes(const screen& s);
std::string dump_characters(const grid_canvas& g);

}  // namespace zv::testing
