// Windows on the screen model: frames, saved images, writing, errors.
#include "terminal/console.h"

#include <gtest/gtest.h>

#include "base/errors.h"
#include "support/error_of.h"
#include "support/program_run.h"
#include "terminal/scripted_terminal.h"

namespace zv {
namespace {

using testing::row_text;

// Each test gets a fresh terminal and console, so no window is left over from another. term stands
// before con because con is built on it.
class Console : public ::testing::Test {
 protected:
  scripted_terminal term;
  console con{term};
};

using testing::error_of;

// The last four numbers of open_window are row, column, height and width. Seven columns leave five
// between the corners, so LONGTITLE is cut to LONGT.
TEST_F(Console, TitleIsCutAndPlacedAfterTheCorner) {
  con.open_window(5, 0x07, 0x4F, "LONGTITLE", 0, 0, 3, 7);
  EXPECT_EQ(row_text(con.cells(), 0, 0, 7), "\xDALONGT\xBF");
  con.open_window(6, 0x07, 0x4F, "AB", 5, 0, 3, 8);
  // (8 - 1 - 2) div 2 = 2 lines after the corner.
  EXPECT_EQ(row_text(con.cells(), 5, 0, 8),
            "\xDA\xC4\xC4"
            "AB\xC4\xC4\xBF");
}

TEST_F(Console, TextWrapsAtTheRightEdgeAndScrollsAtTheBottom) {
  con.open_window(1, 0x0E, 0x1E, "", 0, 0, 4, 6);  // text area 2 x 4
  con.write_text("abcdef");
  EXPECT_EQ(row_text(con.cells(), 1, 1, 4), "abcd");
  EXPECT_EQ(row_text(con.cells(), 2, 1, 4), "ef  ");
  // Filling the last cell of the bottom row moves the cursor on at once,
  // as the PC's teletype output does, so the window scrolls.
  con.set_window_attr(0x02);
  con.write_text("gh");
  EXPECT_EQ(row_text(con.cells(), 1, 1, 4), "efgh");
  EXPECT_EQ(row_text(con.cells(), 2, 1, 4), "    ");
  EXPECT_EQ(con.cells().at(2, 3).attribute, 0x02);  // the scrolled-in row's blanks
  con.write_text("ij");
  EXPECT_EQ(row_text(con.cells(), 2, 1, 4), "ij  ");
  EXPECT_EQ(con.cursor_row(), 1);
  EXPECT_EQ(con.cursor_column(), 2);
}

// Reals with a whole value are written without a decimal point.
TEST_F(Console, WriteIntAndReal) {
  con.open_window(1, 0x0E, 0x1E, "", 0, 0, 3, 30);
  con.write_int(-42);
  con.write_text(" ");
  con.write_real(0);
  con.write_text(" ");
  con.write_real(1234.0);
  EXPECT_EQ(row_text(con.cells(), 1, 1, 10), "-42 0 1234");
}

// Frame attribute 0 gives a window without a frame, so its text area begins at its own corner and
// window and screen positions are the same here. field_attr colours columns 2 to 4, which is why
// column 1 keeps 0x0E.
TEST_F(Console, FieldsKeepTheOtherHalfOfEachCellAndTheCursor) {
  con.open_window(1, 0x0E, 0, "", 0, 0, 3, 10);
  con.set_cursor(2, 3);
  con.field_text(0, 1, 4, "ab");
  con.field_attr(0, 2, 3, 0x70);
  con.put_cell_char(1, 0, 'x');
  con.put_cell_attr(1, 1, 0x21);
  EXPECT_EQ(con.cells().at(0, 1), (cell{'a', 0x0E}));
  EXPECT_EQ(con.cells().at(0, 2), (cell{'b', 0x70}));
  EXPECT_EQ(con.cells().at(0, 4), (cell{' ', 0x70}));
  EXPECT_EQ(con.cells().at(1, 0), (cell{'x', 0x0E}));
  EXPECT_EQ(con.cells().at(1, 1), (cell{' ', 0x21}));
  EXPECT_EQ(con.cursor_row(), 2);
  EXPECT_EQ(con.cursor_column(), 3);
}

// The window is 5 by 5 with a frame, so rows and columns run from 0 to 2. The field fails because
// 1 + 3 goes past column 3, and window 9 was not opened. The last two windows would pass the edge
// of the 25 by 80 screen: 20 + 6 = 26 rows, 76 + 5 = 81 columns.
TEST_F(Console, NumberedErrors) {
  con.open_window(1, 0x0E, 0x1E, "", 0, 0, 5, 5);
  EXPECT_EQ(error_of([&] { con.put_cell_char(3, 0, 'x'); }), 1001);
  EXPECT_EQ(error_of([&] { con.put_cell_attr(0, -1, 0); }), 1001);
  EXPECT_EQ(error_of([&] { con.field_text(0, 1, 3, ""); }), 1001);
  EXPECT_EQ(error_of([&] { con.set_cursor(0, 3); }), 1001);
  EXPECT_EQ(error_of([&] { con.shift_window(9); }), 1005);
  EXPECT_EQ(error_of([&] { con.open_window(2, 0, 0, "", 20, 0, 6, 5); }), 1000);
  EXPECT_EQ(error_of([&] { con.open_window(2, 0, 0, "", 0, 76, 1, 5); }), 1000);
}

TEST_F(Console, ShiftDrawsTheWindowBackWholeAndRemoveRestores) {
  const screen empty = con.cells();
  con.open_window(1, 0x0E, 0x1E, "", 0, 0, 10, 20);
  con.write_text("one");
  con.open_window(2, 0x1F, 0x1E, "", 2, 2, 4, 8);
  con.write_text("two");
  const screen with_two = con.cells();
  con.shift_window(1);  // window 1's image covers window 2
  // Window 2 begins at row 2, column 2, so inside its frame the text "two" stood at 3, 3.
  EXPECT_EQ(row_text(con.cells(), 3, 3, 3), "   ");
  EXPECT_EQ(row_text(con.cells(), 1, 1, 3), "one");
  // Each window keeps its own cursor: this is where "one" ended, and the next character goes
  // there.
  EXPECT_EQ(con.cursor_column(), 3);
  con.write_text("!");
  con.shift_window(2);  // and window 2's comes back over it
  EXPECT_EQ(row_text(con.cells(), 3, 3, 3), "two");
  EXPECT_EQ(row_text(con.cells(), 1, 1, 4), "one!");
  EXPECT_EQ(con.window_attr(), 0x1F);
  (void)with_two;
  // Removing the lower window first still gives the screen back.
  con.remove_window(1);
  con.remove_window(2);
  EXPECT_EQ(con.cells(), empty);
  EXPECT_EQ(con.active_window(), 0);
}

TEST_F(Console, ReadCharShowsTheScreenWithTheCursorAndFailsOnCtrlZ) {
  con.open_window(1, 0x0E, 0x1E, "", 3, 4, 5, 10);
  con.set_cursor(1, 2);
  term.key('a').key(26);
  EXPECT_EQ(con.read_char(), 'a');
  // The window's corner, its frame and the cursor add up: 3 + 1 + 1 = 5 for the row, 4 + 1 + 2 = 7
  // for the column.
  EXPECT_EQ(term.cursor_row(), 5);
  EXPECT_EQ(term.cursor_column(), 7);
  EXPECT_EQ(con.read_char(), std::nullopt);
}

TEST_F(Console, BeepDropsThePendingHalfOfAnExtendedKey) {
  // The extended key is read as 0 and then 80. The beep comes between the two, so the 80 is lost
  // and x is next.
  term.extended(80).key('x');
  EXPECT_EQ(con.read_char(), 0);
  con.beep();
  EXPECT_EQ(con.read_char(), 'x');
  EXPECT_EQ(term.beeps(), 1);
}

}  // namespace
}  // namespace zv
