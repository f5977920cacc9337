/*
 * Repeats one cycle: draw the heading and the latest lines into a screen buffer, present it, take
 * one keystroke, decode it and append its line. The lines and their counter are local to the
 * loop's function, so each run starts again from 1.
 */
#include "screens/key_echo.h"

#include <array>
#include <deque>

namespace zv {

std::string key_name(const key& k) {
  // Indexed by the numeric value of the key's kind, so the order here must match that enumeration.
  static constexpr std::array<const char*, 26> names = {
      "cr",       "esc",      "break",    "tab",       "btab",     "del",      "bdel",
      "ctrlbdel", "ins",      "end",      "home",      "fkey",     "up",       "down",
      "left",     "right",    "ctrlleft", "ctrlright", "ctrlend",  "ctrlhome", "pgup",
      "pgdn",     "ctrlpgup", "ctrlpgdn", "char",      "otherspec"};
  const std::string name = names[static_cast<std::size_t>(k.k)];
  if (k.k == key::kind::fkey) return name + "(" + std::to_string(k.n) + ")";
  if (k.k == key::kind::char_) return name + "(" + std::to_string(k.ch) + ")";
  return name;
}

namespace {

void put_text(screen& s, int row, const std::string& text, uint8_t attribute) {
  // Fills the whole row, so blanks wipe a longer earlier text and whatever passes the last column
  // is cut.
  for (int column = 0; column < screen_columns; ++column) {
    const auto i = static_cast<std::size_t>(column);
    s.at(row, column) = {i < text.size() ? static_cast<uint8_t>(text[i]) : uint8_t{' '}, attribute};
  }
}

}  // namespace

program_result run_key_echo(terminal& t) {
  constexpr int first_row = 2, shown_lines = screen_rows - first_row - 1;
  std::deque<std::string> lines;
  int count = 0;
  screen s;
  for (;;) {
    put_text(s, 0, "ZORVALEN_KEY_ECHO: codis PC i tecla; q acaba", 0x0F);
    for (int i = 0; i < shown_lines; ++i)
      put_text(s, first_row + i, i < static_cast<int>(lines.size()) ? lines[i] : "", 0x07);
    t.present(s, screen_rows - 1, 0);
    const uint8_t code = t.next_code();
    std::string codes = std::to_string(code);
    key k = decode_character(code);
    // A 0 announces an extended key. Its scan code is taken now, or Home (0, then 71) would show
    // up as two keys, the second a "G".
    if (code == 0) {
      const uint8_t scan = t.next_code();
      // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict)
      // on " " + std::to_string(...).
      codes += ' ';
      codes += std::to_string(scan);
      k = decode_scan_code(scan);
    }
    if (k == key::character('q')) return {0, 0};
    lines.push_back(std::to_string(++count) + ": " + codes + " " + key_name(k));
    if (static_cast<int>(lines.size()) > shown_lines) lines.pop_front();
  }
}

}  // namespace zv
