#pragma once
// A whole-program run from the main menu in a fresh folder, for the tests
// of the lexicon file commands: keys in, every screen shown at a key wait
// kept, the message box and the work area read back cell by cell.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "grid/cp437.h"
#include "grid/screen.h"
#include "lexicon/lexicon.h"
#include "support/program_run.h"
#include "support/temp_folder.h"

namespace zv::testing {

// Window 3's text area on the screen (the message box), and window 2's.
inline constexpr int box_top = 7, box_left = 21, box_rows = 8, box_columns = 38;
inline constexpr int work_top = 2, work_left = 2, work_columns = 76;

inline constexpr uint8_t enter_key = 13, escape_key = 27, ctrl_z_key = 26;

// The main menu items of the file commands.
inline constexpr int load_item = 2, erase_item = 3, save_item = 6, edit_item = 8;

class file_command_run : public ::testing::Test {
 protected:
  file_command_run() {
    run.keys().on_wait = [this](const screen& s) { waits.push_back(s); };
  }

  // Picks a main menu item with the arrows from the start choice, item 2.
  void choose(int item) {
    for (int i = 2; i < item; ++i) run.keys().extended(80);
    run.keys().key(enter_key);
  }

  scripted_terminal& keys() { return run.keys(); }
  lexicon& lex() { return run.app().lex(); }

  temp_folder folder;  // first: it becomes the current directory
  program_run run;
  std::vector<screen> waits;  // the screen at every key wait, in order
};

// Row `r` (0-7) of the message box, all 38 cells.
inline std::string box_row(const screen& s, int r) {
  return row_text(s, box_top + r, box_left, box_columns);
}

// `text` (UTF-8) padded with blanks to the width of the message box.
inline std::string box_line(std::string_view text) {
  std::string line = utf8_to_cp437(text);
  line.resize(box_columns, ' ');
  return line;
}

// Every cell of `length` cells from (row, column) has `attribute`.
inline ::testing::AssertionResult attributes_are(const screen& s, int row, int column, int length,
                                                 uint8_t attribute) {
  for (int c = column; c < column + length; ++c)
    if (s.at(row, c).attribute != attribute)
      return ::testing::AssertionFailure()
             << "cell (" << row << ", " << c << ") has attribute 0x" << std::hex
             << int{s.at(row, c).attribute} << ", expected 0x" << int{attribute};
  return ::testing::AssertionSuccess();
}

// The main menu is on the screen, with "  Carregar " highlighted.
inline ::testing::AssertionResult menu_shown(const screen& s) {
  return text_at(s, 4, 3, "  Carregar ", 0x07);
}

// The words of one table, in table order.
inline std::vector<std::string> table(const lexicon& lex, word_class c) {
  std::vector<std::string> words;
  lex.each_word(c, [&](std::string_view w) { words.emplace_back(w); });
  return words;
}

}  // namespace zv::testing
