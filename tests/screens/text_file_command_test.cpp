// The "  Tutor" and "  Ajuda  " commands driven from the main menu: the
// viewer on each file, and the screen that says a file is missing.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "grid/cp437.h"
#include "support/program_run.h"
#include "support/temp_folder.h"
#include "terminal/pc_keys.h"

namespace zv {
namespace {

using testing::program_run;
using testing::row_text;
using testing::temp_folder;
using testing::text_at;

// Window 2's text area on the screen.
constexpr int top = 2, left = 2, rows = 21, columns = 76;
constexpr int tutor_item = 10, help_item = 11;

using work_area = std::array<std::array<cell, columns>, rows>;

work_area filled(cell c) {
  work_area area;
  for (auto& row : area) row.fill(c);
  return area;
}

// `text` (UTF-8) written into `area` from (row, column) in `attribute`.
void put(work_area& area, int row, int column, const std::string& text, uint8_t attribute) {
  const std::string bytes = utf8_to_cp437(text);
  for (std::size_t i = 0; i < bytes.size(); ++i)
    area[static_cast<std::size_t>(row)][static_cast<std::size_t>(column) + i] =
        cell{static_cast<uint8_t>(bytes[i]), attribute};
}

// Compares window 2's text area with `expected` cell by cell.
::testing::AssertionResult work_area_is(const screen& s, const work_area& expected) {
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      const cell want = expected[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
      const cell have = s.at(top + r, left + c);
      if (have != want)
        return ::testing::AssertionFailure()
               << "work area (" << r << ", " << c << "): found '" << char(have.character) << "' 0x"
               << std::hex << int{have.attribute} << ", expected '" << char(want.character)
               << "' 0x" << int{want.attribute} << std::dec << "; row reads \""
               << cp437_to_utf8(row_text(s, top + r, left, columns)) << "\"";
    }
  return ::testing::AssertionSuccess();
}

// The main menu is back, with "  Carregar " highlighted, over a black work
// area: every cell of window 2 outside the menu's rows 2-15, columns 2-17.
::testing::AssertionResult menu_over_cleared_work_area(const screen& s) {
  if (auto r = text_at(s, 4, 3, "  Carregar    ", 0x07); !r) return r;
  for (int r = top; r < top + rows; ++r)
    for (int c = left; c < left + columns; ++c) {
      if (r <= 15 && c <= 17) continue;
      if (s.at(r, c) != (cell{' ', 0x00}))
        return ::testing::AssertionFailure() << "cell (" << r << ", " << c << ") not cleared";
    }
  return ::testing::AssertionSuccess();
}

class text_file_run : public ::testing::Test {
 protected:
  // From the main menu's start choice, item 2.
  void choose(int item) {
    for (int i = 2; i < item; ++i) run.keys().extended(pc::scan::down);
    run.keys().key(pc::enter);
  }
  const screen& shown() {
    EXPECT_FALSE(run.run());
    return run.keys().shown();
  }

  temp_folder folder;  // first: it becomes the current directory
  program_run run;
};

struct text_file {
  const char* name;
  int item;
  const char* file;
  const char* other_file;
};

const std::vector<text_file> both_files = {{"Tutor", tutor_item, "analisis.tut", "analisis.hlp"},
                                           {"Ajuda", help_item, "analisis.hlp", "analisis.tut"}};

class MissingFile : public text_file_run, public ::testing::WithParamInterface<text_file> {};

TEST_P(MissingFile, ShowsTheNotFoundScreenWithTheNameInGreen) {
  folder.write(GetParam().other_file, "una altra cosa\n");
  choose(GetParam().item);
  const screen& s = shown();
  work_area expected = filled(cell{' ', 0x1F});
  put(expected, 2, 0, "            NO   PUC  DONAR  AJUDA ", 0x1F);
  put(expected, 4, 0, "         Perquè no trobo l'arxiu:", 0x07);
  put(expected, 6, 0, " ", 0x07);
  put(expected, 6, 1, std::string(15, ' ') + GetParam().file + std::string(5, ' '), 0x02);
  put(expected, 8, 0, std::string(9, ' '), 0x07);
  put(expected, 10, 0, "      Prémer qualsevol tecla per continuar... ", 0x1F);
  EXPECT_TRUE(work_area_is(s, expected));
  EXPECT_EQ(run.keys().cursor_row(), top + 10);
  EXPECT_EQ(run.keys().cursor_column(), left + 46);
}

INSTANTIATE_TEST_SUITE_P(Items, MissingFile, ::testing::ValuesIn(both_files),
                         [](const auto& p) { return p.param.name; });

struct leaving_key {
  const char* name;
  std::vector<uint8_t> codes;  // one stroke: a character, or 0 and a scan code
};

class NotFoundScreenKeys : public text_file_run,
                           public ::testing::WithParamInterface<leaving_key> {};

// Home is 0 and 71, a "G": left unread, it would pick "  Gravar" in the
// main menu and write the lexicon file.
TEST_P(NotFoundScreenKeys, AnyKeyReturnsToTheMenuAndRunsNothingElse) {
  run.app().lex().add_fact(word_class::sust, "gat");
  choose(help_item);
  const auto& codes = GetParam().codes;
  if (codes.size() == 2)
    run.keys().extended(codes[1]);
  else
    run.keys().key(codes[0]);
  const screen& s = shown();
  EXPECT_TRUE(menu_over_cleared_work_area(s));
  EXPECT_FALSE(folder.exists("analisis.len"));
  EXPECT_EQ(run.app().lex().total_size(), 1u);
}

namespace scan = pc::scan;
INSTANTIATE_TEST_SUITE_P(
    Keys, NotFoundScreenKeys,
    ::testing::Values(leaving_key{"Letter", {'x'}}, leaving_key{"Enter", {pc::enter}},
                      leaving_key{"Esc", {pc::escape}}, leaving_key{"CtrlZ", {pc::ctrl_z}},
                      leaving_key{"Home", {0, scan::home}}, leaving_key{"F10", {0, scan::f(10)}},
                      leaving_key{"Down", {0, scan::down}}),
    [](const auto& p) { return p.param.name; });

class BothFiles : public text_file_run, public ::testing::WithParamInterface<text_file> {
 protected:
  BothFiles() {
    folder.write("analisis.tut", "TUTORIAL\nPrimera lli\x87\xA2: la frase\n");
    folder.write("analisis.hlp", "AJUDA\nTecles del men\xA3\n");
  }
};

TEST_P(BothFiles, EachItemShowsItsOwnTextInTheViewer) {
  choose(GetParam().item);
  const screen& s = shown();
  const bool tutor = GetParam().item == tutor_item;
  work_area expected = filled(cell{' ', 0x1F});
  put(expected, 0, 0, tutor ? "TUTORIAL" : "AJUDA", 0x1F);
  put(expected, 1, 0, tutor ? "Primera lliçó: la frase" : "Tecles del menú", 0x1F);
  // The last row is the viewer's own status line; the rows above it hold
  // the text in bright white on blue.
  expected[rows - 1] = {};
  for (int c = 0; c < columns; ++c)
    expected[rows - 1][static_cast<std::size_t>(c)] = s.at(top + rows - 1, left + c);
  EXPECT_TRUE(work_area_is(s, expected));
}

TEST_P(BothFiles, LeavingTheViewerReturnsToTheMenuOverAClearedWorkArea) {
  choose(GetParam().item);
  run.keys().extended(pc::scan::f(10));
  EXPECT_TRUE(menu_over_cleared_work_area(shown()));
}

INSTANTIATE_TEST_SUITE_P(Items, BothFiles, ::testing::ValuesIn(both_files),
                         [](const auto& p) { return p.param.name; });

TEST_F(text_file_run, EscAlsoLeavesTheViewer) {
  folder.write("analisis.hlp", "AJUDA\n");
  choose(help_item);
  run.keys().key(pc::escape);
  EXPECT_TRUE(menu_over_cleared_work_area(shown()));
}

TEST_F(text_file_run, AnEmptyFileOpensAnEmptyViewer) {
  folder.write("analisis.hlp", "");
  choose(help_item);
  const screen& s = shown();
  for (int r = 0; r < rows - 1; ++r)
    EXPECT_TRUE(text_at(s, top + r, left, std::string(columns, ' '), 0x1F)) << r;
  // The viewer's status line stands below the empty text.
  EXPECT_NE(row_text(s, top + rows - 1, left, columns), std::string(columns, ' '));
}

TEST_F(text_file_run, TheViewerShowsTheFileWithoutCarriageReturnsUpToCtrlZ) {
  folder.write("analisis.hlp",
               "primera\r\nsegona\r\n\x1A"
               "amagada\r\n");
  choose(help_item);
  const screen& s = shown();
  EXPECT_TRUE(text_at(s, top, left, "primera ", 0x1F));
  EXPECT_TRUE(text_at(s, top + 1, left, "segona ", 0x1F));
  EXPECT_TRUE(text_at(s, top + 2, left, std::string(columns, ' '), 0x1F));
}

}  // namespace
}  // namespace zv
