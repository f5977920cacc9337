#pragma once
// Renderings of a drawn tree for the command line: the screen's rows as
// text (optionally coloured with ANSI escapes from the cell attributes),
// labelled bracket notation, and JSON. All output is UTF-8.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "analysis/tree_display.h"
#include "grid/canvas.h"
#include "service/json_stream.h"

namespace zv {

// The canvas row by row, each row ending with a line feed, without the
// rows after the last one that shows anything. Without colour every row
// loses its trailing blanks; with colour only the trailing blanks on a black
// background go (a label's blank on red still shows), and each row ends by
// resetting the attributes.
std::string canvas_text(const grid_canvas& g, bool colour);

// The ANSI SGR escape that shows a PC text attribute.
std::string sgr_of_attribute(uint8_t attribute);

// [S [SN [MODIF el] [MODIF meu] [NUCL avi]] [SV [VERB agafa] ...]]: the root
// is "S" (the screen shows the sentence itself there), every other node
// carries the screen's label without its blanks, and a leaf holds its word.
// "[", "]" and "\" in a word are written with a backslash before them.
std::string bracket_tree(const drawn_node& root);

// Code page 437 text as the UTF-8 of a JSON string (control bytes stay
// control characters, for the JSON writer to escape).
std::string json_text(std::string_view cp437);

// The drawn tree as a JSON object: label, attribute, row, column, and the
// word of a leaf or the children of a node.
nlohmann::ordered_json json_of_tree(const drawn_node& node);

// The same object written straight to `out`: the bytes of
// json_of_tree(node).dump() with error_handler_t::replace.
void write_json_tree(json_stream& out, const drawn_node& node);

}  // namespace zv
