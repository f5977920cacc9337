#pragma once
// Drives the whole interactive program through the scripted terminal: keys
// go in, and the screen model can be checked cell by cell afterwards.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "screens/app.h"
#include "terminal/scripted_terminal.h"

namespace zv::testing {

class program_run {
 public:
  program_run() : app_(term_) {}

  scripted_terminal& keys() { return term_; }
  application& app() { return app_; }
  const screen& cells() { return app_.con().cells(); }

  // Runs from start-up until the script is used up (nullopt) or the
  // program ends (its result).
  std::optional<program_result> run();

 private:
  scripted_terminal term_;
  application app_;
};

// The characters of a screen row from `column`, `length` cells long.
std::string row_text(const screen& s, int row, int column, int length);

// Checks that `text` (UTF-8, converted to code page 437) stands at
// (row, column) of the screen, and, when given, in that attribute.
::testing::AssertionResult text_at(const screen& s, int row, int column, std::string_view text,
                                   std::optional<uint8_t> attribute = std::nullopt);

// The main menu as the loop shows it between commands: its title, item 2
// highlighted, and the work area black.
::testing::AssertionResult main_menu_shown(const screen& s);

}  // namespace zv::testing
