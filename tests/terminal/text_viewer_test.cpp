// The read-only viewer: what it shows, how it moves, how it is left.
#include "terminal/text_viewer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "grid/cp437.h"
#include "support/program_run.h"
#include "terminal/pc_keys.h"
#include "terminal/scripted_terminal.h"

namespace zv {
namespace {

using testing::row_text;
using testing::text_at;
namespace scan = pc::scan;

// Window 2's text area: 21 rows x 76 columns from screen row 2, column 2;
// the text shows on its first 20 rows and the status line on the last.
constexpr int top = 2, left = 2, text_rows = 20, columns = 76, status_row = top + text_rows;

// Numbered from 1, so that the line on the first row carries the same number as the status line's
// position.
std::string lines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "Line " + std::to_string(i) + "\n";
  return text;
}

// Builds the whole status row, 76 characters wide. The left part is converted before it is
// measured: the accented letter is two bytes in UTF-8 and one on the screen, and counting it early
// would leave the row one blank short.
std::string status(const std::string& position) {
  const std::string left_part = utf8_to_cp437(" Línia " + position);
  const std::string keys = "F10/Esc Sortir ";
  return left_part + std::string(columns - left_part.size() - keys.size(), ' ') + keys;
}

// As with the editor, the keys are queued first and the viewer is stopped by the request for a key
// that is not there, so the last screen stays to be read.
class TextViewer : public ::testing::Test {
 protected:
  TextViewer() {
    con.open_window(2, 0x0E, 0x1E, "", 1, 1, 23, 78);
    // Differs from the attribute the window was opened with, so a viewer that ignored the change
    // would fail the colour checks.
    con.set_window_attr(0x1F);
  }

  // The screen at the key wait after the scripted keys.
  const screen& screen_after(const std::string& text,
                             const std::function<void(scripted_terminal&)>& keys) {
    keys(term);
    EXPECT_THROW(view_text(con, text), script_exhausted);
    return term.shown();
  }
  // Must come before con, which is built on it.
  scripted_terminal term;
  console con{term};
};

TEST_F(TextViewer, ShowsTheFirstRowsInTheWindowAttribute) {
  // Three lines and thirty more make the 33 of the status line.
  const std::string text = "Primera línia\n\tamb tab\n\n"_cp + lines(30);
  const screen& s = screen_after(text, [](scripted_terminal&) {});
  std::vector<std::string> want = {"Primera línia"_cp, "        amb tab", ""};
  // The three lines above and these 17 fill the 20 text rows exactly.
  for (int i = 1; i <= 17; ++i) want.push_back("Line " + std::to_string(i));
  for (int r = 0; r < text_rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      const auto k = static_cast<std::size_t>(c);
      const std::string& w = want[static_cast<std::size_t>(r)];
      // The cast keeps bytes above 0x7F from turning negative where char is signed.
      EXPECT_EQ(s.at(top + r, left + c).character, k < w.size() ? static_cast<uint8_t>(w[k]) : ' ')
          << r << "," << c;
      EXPECT_EQ(s.at(top + r, left + c).attribute, 0x1F) << r << "," << c;
    }
  }
  EXPECT_EQ(row_text(s, status_row, left, columns), status("1 de 33  Columna 1"));
  for (int c = 0; c < columns; ++c) EXPECT_EQ(s.at(status_row, left + c).attribute, 0x70);
  // The frame is left alone.
  EXPECT_EQ(s.at(1, 1).character, 0xDA);
  // In code page 437 this is the frame's horizontal line, on the row just below the status line;
  // the check above it is for the top left corner.
  EXPECT_EQ(s.at(status_row + 1, left).character, 0xC4);
}

TEST_F(TextViewer, MovesThroughTheText) {
  struct move_case {
    const char* name;
    std::function<void(scripted_terminal&)> keys;
    const char* first_row;
    const char* position;
  };
  const auto ext = [](std::initializer_list<uint8_t> codes) {
    // Copied because the list's own array is gone by the time the script runs.
    std::vector<uint8_t> all(codes);
    return [all](scripted_terminal& t) {
      for (const uint8_t c : all) t.extended(c);
    };
  };
  // The last page of 100 lines starts at 100 - 20 + 1 = 81. Five PgDn would reach 101 and are held
  // there. Up and Down move the view itself by a line, since no cursor moves inside it.
  const move_case cases[] = {
      {"Down", ext({scan::down}), "Line 2   ", "2 de 100"},
      {"Up at the start", ext({scan::up}), "Line 1   ", "1 de 100"},
      {"PgDn", ext({scan::pgdn}), "Line 21  ", "21 de 100"},
      {"PgDn and Down", ext({scan::pgdn, scan::down}), "Line 22  ", "22 de 100"},
      {"PgDn and Up", ext({scan::pgdn, scan::up}), "Line 20  ", "20 de 100"},
      {"PgDn and PgUp", ext({scan::pgdn, scan::pgdn, scan::pgup}), "Line 21  ", "21 de 100"},
      {"PgUp stops at the start", ext({scan::down, scan::pgup}), "Line 1   ", "1 de 100"},
      {"PgDn stops at the last page",
       ext({scan::pgdn, scan::pgdn, scan::pgdn, scan::pgdn, scan::pgdn}), "Line 81  ", "81 de 100"},
      {"Down stops at the last page", ext({scan::ctrl_end, scan::down}), "Line 81  ", "81 de 100"},
      {"Ctrl-End", ext({scan::ctrl_end}), "Line 81  ", "81 de 100"},
      {"Ctrl-Home", ext({scan::pgdn, scan::pgdn, scan::ctrl_home}), "Line 1   ", "1 de 100"},
  };
  for (const auto& c : cases) {
    scripted_terminal t;
    console k{t};
    k.open_window(2, 0x0E, 0x1E, "", 1, 1, 23, 78);
    c.keys(t);
    EXPECT_THROW(view_text(k, lines(100)), script_exhausted);
    EXPECT_EQ(row_text(t.shown(), top, left, 9), c.first_row) << c.name;
    EXPECT_EQ(row_text(t.shown(), status_row, left, columns),
              status(std::string(c.position) + "  Columna 1"))
        << c.name;
  }
}

TEST_F(TextViewer, CtrlEndShowsTheLastLineOnTheLastRow) {
  // "Final" has no line feed and still counts, which gives 4001 lines; the last 20 start at 3982.
  const screen& s =
      screen_after(lines(4000) + "Final", [](scripted_terminal& t) { t.extended(scan::ctrl_end); });
  EXPECT_TRUE(text_at(s, top + text_rows - 1, left, "Final "));
  EXPECT_TRUE(text_at(s, top + text_rows - 2, left, "Line 4000 "));
  EXPECT_EQ(row_text(s, status_row, left, columns), status("3982 de 4001  Columna 1"));
}

TEST_F(TextViewer, AShortTextDoesNotScroll) {
  const screen& s = screen_after("a\nb\n", [](scripted_terminal& t) {
    t.extended(scan::down).extended(scan::pgdn).extended(scan::ctrl_end);
  });
  EXPECT_TRUE(text_at(s, top, left, "a "));
  EXPECT_TRUE(text_at(s, top + 1, left, "b "));
  // The final line feed ends the second line and starts no third one.
  EXPECT_TRUE(text_at(s, top + 2, left, std::string(columns, ' '), 0x1F));
  // Two lines and not three: the viewer does not count an empty line after the final line feed,
  // while the editor does.
  EXPECT_EQ(row_text(s, status_row, left, columns), status("1 de 2  Columna 1"));
}

TEST_F(TextViewer, LongLinesScrollSideways) {
  std::string line;
  for (int i = 0; i < 100; ++i) line += static_cast<char>('a' + i % 26);
  const std::string text = "short\n" + line + "\n";
  // Keys are pressed in the order rights, end, home, lefts. The last three are one press each when
  // true, and shift is the number of columns then hidden on the left.
  struct side_case {
    int rights;
    bool end, home, lefts;
    int shift;
  };
  // The longest line has 100 characters, so the view moves at most 100 - 76 = 24 columns. End goes
  // straight there, and 30 presses of Right stop there.
  const side_case cases[] = {
      {3, false, false, false, 3}, {3, false, false, true, 2},    {0, false, false, true, 0},
      {0, true, false, false, 24}, {30, false, false, false, 24}, {0, true, true, false, 0},
  };
  for (const auto& c : cases) {
    scripted_terminal t;
    console k{t};
    k.open_window(2, 0x0E, 0x1E, "", 1, 1, 23, 78);
    for (int i = 0; i < c.rights; ++i) t.extended(scan::right);
    if (c.end) t.extended(scan::end);
    if (c.home) t.extended(scan::home);
    if (c.lefts) t.extended(scan::left);
    EXPECT_THROW(view_text(k, text), script_exhausted);
    const screen& s = t.shown();
    const auto shift = static_cast<std::size_t>(c.shift);
    for (int col = 0; col < columns; ++col) {
      const auto i = shift + static_cast<std::size_t>(col);
      // At the largest shift the last column shows character 99, so no blank follows the line,
      // unlike in the editor, which keeps a cell for its cursor.
      EXPECT_EQ(s.at(top + 1, left + col).character, i < line.size() ? line[i] : ' ')
          << c.shift << "," << col;
      // The short line moves with the long one: a shift of 3 leaves "rt", and 24 leaves nothing.
      EXPECT_EQ(s.at(top, left + col).character, i < 5 ? "short"[i] : ' ') << c.shift;
    }
    EXPECT_EQ(row_text(s, status_row, left, columns),
              status("1 de 2  Columna " + std::to_string(c.shift + 1)));
  }
}

// With no lines the position is 0 of 0, and the keys that move must not take it below zero or past
// the end.
TEST_F(TextViewer, AnEmptyTextShowsAnEmptyViewer) {
  const screen& s = screen_after("", [](scripted_terminal& t) {
    t.extended(scan::down).extended(scan::right).extended(scan::end).extended(scan::ctrl_end);
  });
  for (int r = 0; r < text_rows; ++r)
    EXPECT_TRUE(text_at(s, top + r, left, std::string(columns, ' '), 0x1F)) << r;
  EXPECT_EQ(row_text(s, status_row, left, columns), status("0 de 0  Columna 1"));
}

TEST_F(TextViewer, F10AndEscLeaveOverAClearedWindow) {
  for (const bool esc : {false, true}) {
    scripted_terminal t;
    console k{t};
    k.open_window(2, 0x0E, 0x1E, "", 1, 1, 23, 78);
    k.set_window_attr(0x1F);
    // Ctrl-Z and every other key leave the viewer open.
    t.key(pc::ctrl_z).key('x').key(pc::enter).key(pc::backspace).extended(scan::f(1));
    t.extended(scan::ins).extended(scan::del).extended(scan::shift_f(10));
    if (esc)
      t.key(pc::escape);
    else
      t.extended(scan::f(10));
    view_text(k, lines(50));
    // Had one of the other keys closed the viewer, the keys after it would still be waiting.
    EXPECT_EQ(t.keys_left(), 0u);
    // Includes the status row, and expects the attribute set above and not the one the window was
    // opened with.
    for (int r = 0; r <= text_rows; ++r)
      EXPECT_TRUE(text_at(k.cells(), top + r, left, std::string(columns, ' '), 0x1F)) << r;
    EXPECT_EQ(k.cursor_row(), 0);
    EXPECT_EQ(k.cursor_column(), 0);
  }
}

}  // namespace
}  // namespace zv
