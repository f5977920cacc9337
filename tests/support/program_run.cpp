/*
 * Runs the scripted program and compares its screen with expected text and attributes. Comparison
 * is done in code page 437, where a character is one byte and fills one cell, and failures carry a
 * dump of the screen.
 */
#include "support/program_run.h"

#include "grid/cp437.h"
#include "support/screen_dump.h"

namespace zv::testing {

std::optional<program_result> program_run::run() {
  try {
    return app_.run();
  } catch (const script_exhausted&) {
    return std::nullopt;
  }
}

std::string row_text(const screen& s, int row, int column, int length) {
  std::string out;
  // Stops at the right edge, so the result can be shorter than length.
  for (int c = column; c < column + length && c < screen_columns; ++c)
    out += static_cast<char>(s.at(row, c).character);
  return out;
}

::testing::AssertionResult text_at(const screen& s, int row, int column, std::string_view text,
                                   std::optional<uint8_t> attribute) {
  // Sizes are taken after conversion: "──" is six bytes in UTF-8 but two cells.
  const std::string want = utf8_to_cp437(text);
  const std::string have = row_text(s, row, column, static_cast<int>(want.size()));
  // Text running past the right edge fails here, which keeps the attribute loop below inside the
  // row.
  if (have != want)
    return ::testing::AssertionFailure()
           << "row " << row << " from column " << column << ": expected \"" << text
           << "\", found \"" << cp437_to_utf8(have, true) << "\"\n"
           << dump_characters(s);
  if (attribute) {
    for (int i = 0; i < static_cast<int>(want.size()); ++i) {
      const uint8_t a = s.at(row, column + i).attribute;
      if (a != *attribute)
        return ::testing::AssertionFailure()
               << "cell (" << row << ", " << column + i << ") has attribute 0x" << std::hex
               << int{a} << ", expected 0x" << int{*attribute} << "\n"
               << dump_attributes(s);
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult main_menu_shown(const screen& s) {
  if (auto r = text_at(s, 2, 3, "──VOCABULARI──", 0x4F); !r) return r;
  if (auto r = text_at(s, 4, 3, "  Carregar    ", 0x07); !r) return r;
  // One cell stands for the whole work area.
  if (s.at(8, 30) != cell{' ', 0x00})
    return ::testing::AssertionFailure() << "the work area is not black\n" << dump_attributes(s);
  return ::testing::AssertionSuccess();
}

}  // namespace zv::testing
