/*
 * Turns a drawn tree, or the canvas it was drawn on, into UTF-8 text. The canvas path goes cell by
 * cell through a table of converted characters, trimming each row before writing it. The tree
 * paths recurse from a node into its children, converting labels and words on the way. The two
 * JSON functions give the same keys in the same order, so a change to one must be made in the
 * other.
 */
#include "service/tree_output.h"

#include <array>
#include <cstdio>

#include "grid/cp437.h"

namespace zv {
namespace {

// PC colour numbers (blue = 1, red = 4) to ANSI ones (red = 1, blue = 4).
constexpr std::array<int, 8> ansi_colour = {0, 4, 2, 6, 1, 5, 3, 7};

// Each code page 437 byte as the text shows it (control bytes as their
// pictures), looked up once instead of converted cell by cell.
const std::array<std::string, 256>& shown_characters() {
  static const std::array<std::string, 256> shown = [] {
    std::array<std::string, 256> t;
    for (int b = 0; b < 256; ++b) {
      const char ch = static_cast<char>(b);
      t[static_cast<std::size_t>(b)] = cp437_to_utf8(std::string_view(&ch, 1), true);
    }
    return t;
  }();
  return shown;
}

// Character 0 counts as a blank, like the space. With colour a blank still shows when any of
// attribute bits 4 to 6 is set: 0x4F shows, 0x07 does not.
bool shows_something(const cell& c, bool colour) {
  if (c.character != ' ' && c.character != 0) return true;
  return colour && (c.attribute & 0x70) != 0;
}

// Escaping can follow the conversion byte by byte: in UTF-8 the bytes of a multi-byte character
// are all 0x80 or above, so none matches a bracket or a backslash.
void append_bracket_word(std::string& out, std::string_view cp437) {
  for (const char ch : cp437_to_utf8(cp437, true)) {
    if (ch == '[' || ch == ']' || ch == '\\') out += '\\';
    out += ch;
  }
}

void append_brackets(std::string& out, const drawn_node& n, bool root) {
  out += '[';
  if (root) {
    out += 'S';
  } else {
    append_bracket_word(out, n.label);
  }
  if (n.leaf) {
    out += ' ';
    append_bracket_word(out, n.word);
  }
  for (const drawn_node& child : n.children) {
    out += ' ';
    append_brackets(out, child, false);
  }
  out += ']';
}

}  // namespace

// Bit 3 of each half picks the bright range. 0x4F has foreground 15, giving 90 + 7 = 97, and
// background 4, giving 40 + 1 = 41, so the codes are 0;97;41.
std::string sgr_of_attribute(uint8_t attribute) {
  const int fg = attribute & 0x0F;
  const int bg = (attribute >> 4) & 0x0F;
  const int fg_code = (fg & 8 ? 90 : 30) + ansi_colour[fg & 7];
  const int bg_code = (bg & 8 ? 100 : 40) + ansi_colour[bg & 7];
  return "\x1b[0;" + std::to_string(fg_code) + ";" + std::to_string(bg_code) + "m";
}

std::string canvas_text(const grid_canvas& g, bool colour) {
  std::string out;
  const std::array<std::string, 256>& shown = shown_characters();
  std::string pending_rows;  // rows that show nothing yet: written only if a later row does
  for (int row = 0; row < g.rows(); ++row) {
    int end = g.columns();
    while (end > 0 && !shows_something(g.at(row, end - 1), colour)) --end;
    if (end == 0) {
      pending_rows += '\n';
      continue;
    }
    out += pending_rows;
    pending_rows.clear();
    // No attribute equals -1, so each coloured row opens with its own escape, needed because the
    // row before ended with a reset.
    int current = -1;
    for (int column = 0; column < end; ++column) {
      const cell& c = g.at(row, column);
      if (colour && c.attribute != current) {
        current = c.attribute;
        out += sgr_of_attribute(c.attribute);
      }
      out += shown[c.character];
    }
    if (colour) out += "\x1b[0m";
    out += '\n';
  }
  return out;
}

std::string bracket_tree(const drawn_node& root) {
  std::string out;
  append_brackets(out, root, true);
  return out;
}

std::string json_text(std::string_view cp437) { return cp437_to_utf8(cp437, false); }

nlohmann::ordered_json json_of_tree(const drawn_node& node) {
  char attribute[8];
  std::snprintf(attribute, sizeof attribute, "0x%02X", node.attribute);
  nlohmann::ordered_json j = {{"label", json_text(node.label)},
                              {"attribute", attribute},
                              {"row", node.row},
                              {"column", node.column}};
  if (node.leaf) {
    j["word"] = json_text(node.word);
  } else {
    // Set before the loop, so that a node without children still gets an empty array.
    j["children"] = nlohmann::ordered_json::array();
    for (const drawn_node& child : node.children) j["children"].push_back(json_of_tree(child));
  }
  return j;
}

void write_json_tree(json_stream& out, const drawn_node& node) {
  char attribute[8];
  std::snprintf(attribute, sizeof attribute, "0x%02X", node.attribute);
  out.begin_object();
  out.key("label").string(json_text(node.label));
  out.key("attribute").string(attribute);
  out.key("row").number(node.row);
  out.key("column").number(node.column);
  if (node.leaf) {
    out.key("word").string(json_text(node.word));
  } else {
    out.key("children").begin_array();
    for (const drawn_node& child : node.children) write_json_tree(out, child);
    out.end_array();
  }
  out.end_object();
}

}  // namespace zv
