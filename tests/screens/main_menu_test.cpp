// The start-up screen, the main menu and the exit question, driven through
// the whole program.
#include <gtest/gtest.h>

#include "grid/cp437.h"
#include "support/program_run.h"
#include "support/temp_folder.h"
#include "terminal/pc_keys.h"

namespace zv {
namespace {

using testing::program_run;
using testing::text_at;

const uint8_t H = 0xC4, V = 0xB3;

TEST(StartUp, ShowsBothFramesTheTitleAndTheMenu) {
  program_run run;
  EXPECT_FALSE(run.run());
  const screen& s = run.keys().shown();
  // Window 1: the whole screen, framed in yellow on blue, title centred.
  EXPECT_EQ(s.at(0, 0), (cell{0xDA, 0x1E}));
  EXPECT_EQ(s.at(0, 79), (cell{0xBF, 0x1E}));
  EXPECT_EQ(s.at(24, 0), (cell{0xC0, 0x1E}));
  EXPECT_EQ(s.at(24, 79), (cell{0xD9, 0x1E}));
  EXPECT_TRUE(text_at(s, 0, 30, " ──── ZORVALEN ──── ", 0x1E));
  EXPECT_EQ(s.at(0, 29), (cell{H, 0x1E}));
  EXPECT_EQ(s.at(0, 50), (cell{H, 0x1E}));
  EXPECT_EQ(s.at(12, 0), (cell{V, 0x1E}));
  // Window 2: the work area, black inside; window 3 lies drawn over.
  EXPECT_EQ(s.at(1, 1), (cell{0xDA, 0x1E}));
  EXPECT_EQ(s.at(23, 78), (cell{0xD9, 0x1E}));
  EXPECT_EQ(s.at(1, 40), (cell{H, 0x1E}));
  EXPECT_EQ(s.at(6, 20), (cell{' ', 0x00}));
  EXPECT_EQ(s.at(20, 60), (cell{' ', 0x00}));
  // The menu at (2, 2), 14 x 16, frame 0x4F, items 0x70, item 2 highlighted.
  EXPECT_EQ(s.at(2, 2), (cell{0xDA, 0x4F}));
  EXPECT_EQ(s.at(15, 17), (cell{0xD9, 0x4F}));
  EXPECT_TRUE(text_at(s, 2, 3, "──VOCABULARI──", 0x4F));
  EXPECT_TRUE(text_at(s, 3, 3, "  ANALITZAR   ", 0x70));
  EXPECT_TRUE(text_at(s, 4, 3, "  Carregar    ", 0x07));
  EXPECT_TRUE(text_at(s, 5, 3, "  Esborrar    ", 0x70));
  EXPECT_TRUE(text_at(s, 14, 3, "  SORTIR      ", 0x70));
  EXPECT_EQ(run.keys().cursor_row(), 4);
  EXPECT_EQ(run.keys().cursor_column(), 3);
}

// The highlighted row of the menu, 1-based, at the last key wait.
int highlighted(const screen& s) {
  for (int item = 1; item <= 12; ++item)
    if (s.at(2 + item, 3).attribute == 0x07) return item;
  return 0;
}

struct menu_move {
  const char* name;
  std::vector<uint8_t> scans;  // extended keys, in order
  int expected;
};

class MenuMoves : public ::testing::TestWithParam<menu_move> {};

TEST_P(MenuMoves, MoveTheHighlightWithoutWrapping) {
  program_run run;
  for (const uint8_t scan : GetParam().scans) run.keys().extended(scan);
  run.run();
  EXPECT_EQ(highlighted(run.keys().shown()), GetParam().expected);
}

namespace s = pc::scan;
INSTANTIATE_TEST_SUITE_P(
    Keys, MenuMoves,
    ::testing::Values(menu_move{"Start", {}, 2}, menu_move{"Down", {s::down}, 3},
                      menu_move{"Up", {s::up}, 1}, menu_move{"UpOnFirst", {s::up, s::up}, 1},
                      menu_move{"End", {s::end}, 12}, menu_move{"PgDn", {s::pgdn}, 12},
                      menu_move{"DownOnLast", {s::end, s::down}, 12},
                      menu_move{"Home", {s::end, s::home}, 1},
                      menu_move{"PgUp", {s::end, s::pgup}, 1},
                      menu_move{"OtherKeysIgnored", {s::left, s::right, s::ins, s::f(1)}, 2}),
    [](const auto& p) { return p.param.name; });

TEST(MainMenu, SeparatorsAndUnbuiltItemsComeBackWithCarregarHighlighted) {
  program_run run;
  run.keys().extended(s::down).extended(s::down).extended(s::down).extended(s::down);
  run.keys().key(pc::enter);  // item 7, a separator
  run.run();
  EXPECT_EQ(highlighted(run.keys().shown()), 2);
}

TEST(MainMenu, EscAsksTheExitQuestion) {
  program_run run;
  run.keys().key(pc::escape);
  EXPECT_FALSE(run.run());
  const screen& s = run.keys().shown();
  // Window 3 with its frame; the red box on text rows 2-4, columns 6-31.
  EXPECT_EQ(s.at(6, 20), (cell{0xDA, 0x1E}));
  EXPECT_EQ(s.at(15, 59), (cell{0xD9, 0x1E}));
  EXPECT_TRUE(text_at(s, 9, 27, std::string(26, ' '), 0x4F));
  EXPECT_TRUE(text_at(s, 10, 27, "  Estàs segur (s/n): ?  ", 0x4F));
  EXPECT_TRUE(text_at(s, 11, 27, std::string(26, ' '), 0x4F));
  // The two unpainted cells keep the cleared attribute of window 3.
  EXPECT_EQ(s.at(10, 51), (cell{' ', 0x1F}));
  EXPECT_EQ(s.at(10, 52), (cell{' ', 0x1F}));
  EXPECT_EQ(s.at(10, 53), (cell{' ', 0x1F}));
  EXPECT_EQ(run.keys().cursor_row(), 10);
  EXPECT_EQ(run.keys().cursor_column(), 50);
}

TEST(MainMenu, LowerCaseSEndsTheProgramAndGivesTheScreenBack) {
  program_run run;
  run.keys().key(pc::escape).key('s');
  const auto result = run.run();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 0);
  EXPECT_EQ(result->error_number, 0);
  for (int r = 0; r < screen_rows; ++r)
    for (int c = 0; c < screen_columns; ++c) ASSERT_EQ(run.cells().at(r, c), (cell{' ', 0x07}));
  // The two line feeds leave the cursor two rows down.
  EXPECT_EQ(run.app().con().cursor_row(), 2);
}

struct exit_answer {
  const char* name;
  std::vector<uint8_t> keys;
};

class ExitAnswers : public ::testing::TestWithParam<exit_answer> {};

TEST_P(ExitAnswers, AnythingButLowerCaseSReturnsToTheMenu) {
  testing::temp_folder folder;
  program_run run;
  run.keys().key(pc::escape);
  for (const uint8_t k : GetParam().keys) run.keys().key(k);
  EXPECT_FALSE(run.run());
  const screen& s = run.keys().shown();
  EXPECT_EQ(highlighted(s), 2);
  EXPECT_EQ(s.at(10, 30), (cell{' ', 0x00}));   // the work area is black again
  EXPECT_FALSE(folder.exists("analisis.len"));  // no command ran behind the answer
}

INSTANTIATE_TEST_SUITE_P(Keys, ExitAnswers,
                         ::testing::Values(exit_answer{"UpperS", {'S'}}, exit_answer{"N", {'n'}},
                                           exit_answer{"Enter", {pc::enter}},
                                           exit_answer{"CtrlZ", {pc::ctrl_z}},
                                           // Home's scan code is 71, "G": it must not reach
                                           // the menu and save the lexicon.
                                           exit_answer{"Home", {0, pc::scan::home}}),
                         [](const auto& p) { return p.param.name; });

TEST(MainMenu, SortirByLetterAndF10ActAsEnter) {
  {
    program_run run;
    run.keys().extended(s::end).extended(s::f(10)).key('s');
    const auto result = run.run();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 0);
  }
  {
    program_run run;
    run.keys().key('S').key('s');  // 'S' picks "  SORTIR" by its hot letter
    ASSERT_TRUE(run.run());
  }
}

}  // namespace
}  // namespace zv
