/*
 * Turns a drawn canvas or a sentence tree into text: lines with or without ANSI colours, bracket
 * notation, or JSON. Characters held in code page 437 become UTF-8 on the way, and the tree
 * writers recurse, appending to one shared string.
 */
#include "shell/tree_output.h"

#include <array>
#include <cstdio>

#include "toolkit/cp437.h"

namespace zv {
namespace {

// PC colour numbers (blue = 1, red = 4) to ANSI ones (red = 1, blue = 4).
constexpr std::array<int, 8> ansi_colour = {0, 4, 2, 6, 1, 5, 3, 7};

// A blank still shows when colours are written and its background is not black, so a coloured bar
// is not trimmed away.
bool shows_something(const cell& c, bool colour) {
  if (c.character != ' ' && c.character != 0) return true;
  return colour && (c.attribute & 0x70) != 0;
}

void append_bracket_word(std::string& out, std::string_view cp437) {
  // Escaping after the conversion is sound: the bytes of a multi-byte UTF-8 character are all 0x80
  // or above and never equal a bracket or backslash.
  for (const char ch : cp437_to_utf8(cp437, true)) {
    if (ch == '[' || ch == ']' || ch == '\\') out += '\\';
    out += ch;
  }
}

// The root's own label is replaced by S. A root with one leaf labelled NP and the word gat gives
// [S [NP gat]].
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

// For 0x1F the foreground is 15, so 90 + 7 = 97, and the background is 1, so 40 + 4 = 44:
// ESC[0;97;44m.
std::string sgr_of_attribute(uint8_t attribute) {
  const int fg = attribute & 0x0F;
  const int bg = (attribute >> 4) & 0x0F;
  const int fg_code = (fg & 8 ? 90 : 30) + ansi_colour[fg & 7];
  const int bg_code = (bg & 8 ? 100 : 40) + ansi_colour[bg & 7];
  return "\x1b[0;" + std::to_string(fg_code) + ";" + std::to_string(bg_code) + "m";
}

// Trailing blanks of a row and empty rows at the end are left out; empty rows between others stay.
std::string canvas_text(const grid_canvas& g, bool colour) {
  std::string out;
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
    // No attribute equals -1, so each coloured row begins with its own colour code.
    int current = -1;
    for (int column = 0; column < end; ++column) {
      const cell& c = g.at(row, column);
      if (colour && c.attribute != current) {
        current = c.attribute;
        out += sgr_of_attribute(c.attribute);
      }
      out += cp437_to_utf8(std::string_view(reinterpret_cast<const char*>(&c.character), 1), true);
    }
    // Reset before the line break, so that the background does not run on into the next line.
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

std::string json_string(std::string_view cp437) {
  return json_string_of_utf8(cp437_to_utf8(cp437, false));
}

std::string json_string_of_utf8(std::string_view utf8) {
  std::string out = "\"";
  for (const char ch : utf8) {
    // Unsigned, because a plain char may be negative and bytes from 0x80 up would then pass for
    // control characters.
    const auto b = static_cast<unsigned char>(ch);
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += ch;
    } else if (ch == '\n') {
      out += "\\n";
    } else if (ch == '\t') {
      out += "\\t";
    } else if (b < 0x20 || b == 0x7F) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04x", b);
      out += buffer;
    } else {
      out += ch;
    }
  }
  out += '"';
  return out;
}

void append_json_tree(std::string& out, const drawn_node& node) {
  // JSON has no hexadecimal numbers, so the attribute goes out as a string such as "0x1F".
  char attribute[8];
  std::snprintf(attribute, sizeof attribute, "0x%02X", node.attribute);
  out += "{\"label\":" + json_string(node.label) + ",\"attribute\":\"" + attribute +
         "\",\"row\":" + std::to_string(node.row) + ",\"column\":" + std::to_string(node.column);
  // A leaf has "word" and any other node "children", which may be an empty array.
  if (node.leaf) {
    out += ",\"word\":" + json_string(node.word);
  } else {
    out += ",\"children\":[";
    for (std::size_t i = 0; i < node.children.size(); ++i) {
      if (i > 0) out += ',';
      append_json_tree(out, node.children[i]);
    }
    out += ']';
  }
  out += '}';
}

}  // namespace zv
