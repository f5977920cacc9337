// The popup menu: letter search, moves, fitting, and the screen coming back.
#include "terminal/popup_menu.h"

#include <gtest/gtest.h>

#include "base/errors.h"
#include "screens/app.h"
#include "terminal/pc_keys.h"
#include "terminal/scripted_terminal.h"

namespace zv {
namespace {

// The two three-bit colours trade places while bit 3 stays where it is and bit 7 is lost. 0x1E has
// background 1 and bright foreground 6, so it becomes background 6 and bright foreground 1, 0x69;
// 0xF1 loses its blink bit and gives 0x17.
TEST(ReverseAttr, SwapsColoursKeepsBrightDropsBlink) {
  const std::pair<int, int> cases[] = {{0x70, 0x07}, {0x74, 0x47}, {0x1E, 0x69},
                                       {0xF1, 0x17}, {0x4F, 0x7C}, {0x00, 0x00}};
  for (const auto& [in, out] : cases)
    EXPECT_EQ(reverse_attr(static_cast<uint8_t>(in)), out) << std::hex << in;
}

struct letter_case {
  char typed;
  std::optional<int> item;  // 0-based
};

TEST(LetterSearch, FindsTheFirstItemByItsHotLetterOrFirstCharacter) {
  const auto& items = main_menu_items();
  // 'E' and 'e' show that case doesn't matter. A space finds item 0 through the fallback to the
  // first character, as the items are indented.
  const letter_case cases[] = {
      {'A', 0}, {'a', 0},  {'E', 2},  {'e', 2}, {'C', 1},  {'M', 3},  {'G', 5},
      {'T', 9}, {'J', {}}, {'s', 11}, {' ', 0}, {'-', {}}, {'Z', {}}, {'\x90', {}},
  };
  for (const auto& c : cases) EXPECT_EQ(find_item_by_letter(items, c.typed), c.item) << c.typed;
  // Items without an A-Z capital are found by their very first character.
  const std::vector<std::string> questions = {" \x90s un verb ? ", "-x", "(y"};
  EXPECT_EQ(find_item_by_letter(questions, '-'), 1);
  EXPECT_EQ(find_item_by_letter(questions, '('), 2);
  EXPECT_EQ(find_item_by_letter(questions, ' '), 0);
}

// `term` must be declared before `con`, which is constructed from it.
class PopupMenu : public ::testing::Test {
 protected:
  PopupMenu() { con.open_window(2, 0x0E, 0x1E, "", 1, 1, 23, 78); }
  // `start` and the result count from 1, unlike find_item_by_letter, which counts from 0. Zero
  // means Esc, and no value means failure.
  std::optional<int> menu(int row, int column, int start,
                          const std::vector<std::string>& items = {"  One", "  Two", "  Three"}) {
    return popup_menu(con, row, column, 0x74, 0x5E, items, " T ", start);
  }
  scripted_terminal term;
  console con{term};
};

TEST_F(PopupMenu, StartChoiceIsClamped) {
  // One Enter for each of the three calls below.
  term.key(pc::enter).key(pc::enter).key(pc::enter);
  EXPECT_EQ(menu(2, 2, 0), 1);
  EXPECT_EQ(menu(2, 2, -5), 1);
  EXPECT_EQ(menu(2, 2, 9), 3);
}

TEST_F(PopupMenu, EscGivesZeroAndF10ActsAsEnter) {
  term.key(pc::escape).extended(pc::scan::down).extended(pc::scan::f(10));
  EXPECT_EQ(menu(2, 2, 1), 0);
  EXPECT_EQ(menu(2, 2, 1), 2);
}

TEST_F(PopupMenu, RemovesItsWindowAndGivesTheScreenBack) {
  const screen before = con.cells();
  // 'T' fits both "Two" and "Three"; the first wins, and the letter alone chooses, without Enter.
  term.key('T');
  EXPECT_EQ(menu(2, 2, 1), 2);
  EXPECT_EQ(con.cells(), before);
  EXPECT_EQ(con.active_window(), 2);
}

TEST_F(PopupMenu, CtrlZFailsAndEmptyListFailsWithoutDrawing) {
  const screen before = con.cells();
  term.key(pc::ctrl_z);
  EXPECT_EQ(menu(2, 2, 1), std::nullopt);
  EXPECT_EQ(con.cells(), before);
  // No key is left in the script here, so the empty list has to fail before any key is read.
  EXPECT_EQ(menu(2, 2, 1, {}), std::nullopt);
  EXPECT_EQ(con.cells(), before);
}

TEST_F(PopupMenu, IsFittedAtTheScreenEdge) {
  // Width: longest item 7 or title 3 + 4 = 7, plus the frame: 9; height 5.
  term.key(pc::escape);
  menu(23, 78, 1);
  const screen& s = term.shown();
  // Five rows ending at row 24 start at row 20, and nine columns ending at 79 start at 71.
  EXPECT_EQ(s.at(20, 71), (cell{0xDA, 0x5E}));
  EXPECT_EQ(s.at(24, 79), (cell{0xD9, 0x5E}));
  EXPECT_EQ(s.at(21, 72), (cell{' ', 0x47}));  // first item highlighted
  EXPECT_EQ(s.at(21, 74), (cell{'O', 0x47}));
}

TEST_F(PopupMenu, TooLargeForTheScreenIsError1000) {
  // 24 items and two frame rows need 26 rows, one more than the screen has.
  std::vector<std::string> many(24, "  x");
  try {
    menu(0, 0, 1, many);
    FAIL();
  } catch (const runtime_error& e) {
    EXPECT_EQ(e.number(), 1000);
  }
}

}  // namespace
}  // namespace zv
