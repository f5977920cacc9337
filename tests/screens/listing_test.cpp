// The "  Mostrar " command driven from the main menu: the class menu, the
// heading of each class, the words run on in their colour, the scrolling of
// a long table and the way back to the main menu.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grid/cp437.h"
#include "support/program_run.h"
#include "terminal/pc_keys.h"

namespace zv {
namespace {

using testing::program_run;
using testing::row_text;
using testing::text_at;
using wc = word_class;

// Window 2's text area on the screen.
constexpr int top = 2, left = 2, rows = 21, columns = 76;
constexpr int listing_item = 4;
const std::string prompt = "  >> Prémer qualsevol tecla... ";

// Row `r` of window 2's text area, all of it.
std::string work_row(const screen& s, int r) { return row_text(s, top + r, left, columns); }

// `text` (UTF-8) padded with blanks to the width of the work area.
std::string padded(const std::string& text) {
  std::string line = utf8_to_cp437(text);
  line.resize(columns, ' ');
  return line;
}

class listing_run : public ::testing::Test {
 protected:
  // From the main menu's start choice, item 2, down to the listing.
  void open_listing() {
    for (int i = 2; i < listing_item; ++i) run.keys().extended(pc::scan::down);
    run.keys().key(pc::enter);
  }
  void choose_class(int choice) {
    for (int i = 1; i < choice; ++i) run.keys().extended(pc::scan::down);
    run.keys().key(pc::enter);
  }
  // Runs until the keys are used up; the screen of the last key wait.
  const screen& shown() {
    EXPECT_FALSE(run.run());
    return run.keys().shown();
  }
  lexicon& lex() { return run.app().lex(); }

  program_run run;
};

struct class_heading {
  int choice;
  wc cls;
  const char* heading;
  const char* underline;
};

class EmptyClass : public listing_run, public ::testing::WithParamInterface<class_heading> {};

TEST_P(EmptyClass, HeadingOnRowOneUnderlineOnRowTwoPromptOnRowSix) {
  const class_heading& c = GetParam();
  // A word of every other class, to show that only the chosen table is read.
  for (const wc other : all_word_classes)
    if (other != c.cls) lex().add_fact(other, "intrus");
  open_listing();
  choose_class(c.choice);
  const screen& s = shown();
  EXPECT_EQ(work_row(s, 0), padded(""));
  EXPECT_EQ(work_row(s, 1), padded(c.heading));
  EXPECT_EQ(work_row(s, 2), padded(c.underline));
  for (int r = 3; r <= 5; ++r) EXPECT_EQ(work_row(s, r), padded("")) << r;
  EXPECT_EQ(work_row(s, 6), padded(prompt));
  for (int r = 7; r < rows; ++r) EXPECT_EQ(work_row(s, r), padded("")) << r;
  // Everything in yellow on black: the clear, the heading and the prompt.
  for (int r = 0; r < rows; ++r)
    for (int col = 0; col < columns; ++col)
      ASSERT_EQ(s.at(top + r, left + col).attribute, 0x0E) << r << ", " << col;
  EXPECT_EQ(run.keys().cursor_row(), top + 6);
  EXPECT_EQ(run.keys().cursor_column(), left + 31);
}

INSTANTIATE_TEST_SUITE_P(
    Classes, EmptyClass,
    ::testing::Values(class_heading{1, wc::verb, "   VERBS:", "   *******"},
                      class_heading{2, wc::sust, "   SUBSTANTIUS:", "   **********"},
                      class_heading{3, wc::propio, "   N.PROPIS:", "   *********"},
                      class_heading{4, wc::pronom, "   PRONOMS:", "   **********"},
                      class_heading{5, wc::rel, "   RELATIUS:", "   *********"},
                      class_heading{6, wc::art, "   ARTICLES:", "   *********"},
                      class_heading{7, wc::adj, "   ADJECTIUS:", "   *********"},
                      class_heading{8, wc::adv, "   ADVERBIS:", "   *********"},
                      class_heading{9, wc::conjunc, "   CONJUNCIONS:", "   ************"},
                      class_heading{10, wc::prepos, "   PREPOSICIONS:", "   *************"}),
    [](const auto& p) { return std::string(class_name(p.param.cls)); });

TEST_F(listing_run, TheClassMenu) {
  open_listing();
  const screen& s = shown();
  // (2, 2), 12 rows by 16 columns, frame yellow on magenta, items red on
  // light grey, the first one highlighted.
  EXPECT_EQ(s.at(2, 2), (cell{0xDA, 0x5E}));
  EXPECT_EQ(s.at(2, 17), (cell{0xBF, 0x5E}));
  EXPECT_EQ(s.at(13, 2), (cell{0xC0, 0x5E}));
  EXPECT_EQ(s.at(13, 17), (cell{0xD9, 0x5E}));
  EXPECT_TRUE(text_at(s, 2, 3, "─── MOSTRAR ──", 0x5E));
  const std::vector<const char*> items = {
      " Verbs",    " Substantius", " N.Propis", " Pronoms ",    " Relatius",
      " Articles", " Adjectius",   " Adverbis", " Conjuncions", " Preposicions "};
  // Every item fills the 14 cells of the widest one.
  for (int i = 0; i < 10; ++i) {
    std::string item = items[static_cast<std::size_t>(i)];
    item.resize(14, ' ');
    EXPECT_TRUE(text_at(s, 3 + i, 3, item, i == 0 ? 0x47 : 0x74)) << i;
  }
  EXPECT_EQ(s.at(8, 30), (cell{' ', 0x00}));  // the work area behind stays black
}

struct coloured_words {
  const char* name;
  wc cls;
  int choice;
  uint8_t attribute;
};

class TwoWords : public listing_run, public ::testing::WithParamInterface<coloured_words> {};

TEST_P(TwoWords, RunOnRowThreeWithTwoBlanksEachSide) {
  lex().add_fact(GetParam().cls, "anar");
  lex().add_fact(GetParam().cls, "venir");
  open_listing();
  choose_class(GetParam().choice);
  const screen& s = shown();
  EXPECT_TRUE(text_at(s, top + 3, left, "  anar    venir  ", GetParam().attribute));
  EXPECT_EQ(work_row(s, 3), padded("  anar    venir  "));
  EXPECT_EQ(work_row(s, 4), padded(""));
  EXPECT_EQ(work_row(s, 5), padded(""));
  EXPECT_EQ(work_row(s, 6), padded(prompt));
  // The heading and the prompt stay yellow whatever colour the words take.
  EXPECT_TRUE(text_at(s, top + 1, left, "   ", 0x0E));
  EXPECT_TRUE(text_at(s, top + 6, left, prompt, 0x0E));
}

INSTANTIATE_TEST_SUITE_P(Classes, TwoWords,
                         ::testing::Values(coloured_words{"VerbsInGreen", wc::verb, 1, 0x02},
                                           coloured_words{"NounsInYellow", wc::sust, 2, 0x0E},
                                           coloured_words{"PrepositionsInYellow", wc::prepos, 10,
                                                          0x0E}),
                         [](const auto& p) { return p.param.name; });

TEST_F(listing_run, AWordStoredTwiceIsListedTwiceInTableOrder) {
  lex().add_fact(wc::sust, "casa");
  lex().add_fact(wc::sust, "gat");
  lex().add_fact(wc::sust, "casa");
  open_listing();
  choose_class(2);
  EXPECT_EQ(work_row(shown(), 3), padded("  casa    gat    casa  "));
}

TEST_F(listing_run, WordsWrapAtTheRightEdgeCuttingAWord) {
  // Six entries of 14 cells take 84 cells: the sixth word is cut at the
  // edge and goes on at the start of row 4.
  for (const char* w :
       {"abcdefghij", "bcdefghijk", "cdefghijkl", "defghijklm", "efghijklmn", "fghijklmno"})
    lex().add_fact(wc::adv, w);
  open_listing();
  choose_class(8);
  const screen& s = shown();
  EXPECT_EQ(work_row(s, 3),
            "  abcdefghij    bcdefghijk    cdefghijkl    defghijklm    efghijklmn    fghi");
  EXPECT_EQ(work_row(s, 4), padded("jklmno  "));
  EXPECT_EQ(work_row(s, 7), padded(prompt));
}

// Entries of 19 cells, four to a row: 101 words take 26 rows, which with the
// heading, the blank rows and the prompt are more than 21.
std::string long_word(int i) {
  const std::string number = std::to_string(i);
  return "paraula" + std::string(8 - number.size(), '0') + number;
}

TEST_F(listing_run, ALongTableScrollsItsHeadingAway) {
  const int count = 101;
  for (int i = 0; i < count; ++i) lex().add_fact(wc::verb, long_word(i));
  open_listing();
  choose_class(1);
  const screen& s = shown();
  // Rows of words 0 to 25 stood on window rows 3 to 28; 32 rows in all, so
  // the first 11 have scrolled away and window row 0 shows words row 8.
  for (int r = 0; r < 18; ++r) {
    std::string expected;
    for (int i = 4 * (r + 8); i < 4 * (r + 9) && i < count; ++i)
      expected += "  " + long_word(i) + "  ";
    EXPECT_EQ(work_row(s, r), padded(expected)) << r;
    EXPECT_TRUE(text_at(s, top + r, left, expected, 0x02)) << r;
  }
  EXPECT_EQ(work_row(s, 18), padded(""));
  EXPECT_EQ(work_row(s, 19), padded(""));
  EXPECT_EQ(work_row(s, 20), padded(prompt));
  EXPECT_TRUE(text_at(s, top + 20, left, prompt, 0x0E));
}

TEST_F(listing_run, AKeyBringsTheClassMenuBackWithTheFirstItemHighlighted) {
  lex().add_fact(wc::propio, "Anna");
  open_listing();
  choose_class(3);
  run.keys().extended(pc::scan::f(1));  // any key, extended ones too
  const screen& s = shown();
  EXPECT_TRUE(text_at(s, 3, 3, " Verbs        ", 0x47));
  EXPECT_TRUE(text_at(s, 5, 3, " N.Propis     ", 0x74));
  // The listing was cleared before the menu came back over it.
  EXPECT_EQ(s.at(5, 20), (cell{' ', 0x0E}));
  EXPECT_EQ(s.at(8, 20), (cell{' ', 0x0E}));
}

TEST_F(listing_run, CtrlZAtTheKeyPromptAlsoEndsTheWait) {
  open_listing();
  choose_class(2);
  run.keys().key(pc::ctrl_z);
  EXPECT_TRUE(text_at(shown(), 3, 3, " Verbs        ", 0x47));
}

TEST_F(listing_run, EscInTheClassMenuReturnsToTheMainMenu) {
  open_listing();
  run.keys().key(pc::escape);
  const screen& s = shown();
  EXPECT_TRUE(testing::main_menu_shown(s));
}

TEST_F(listing_run, CtrlZInTheClassMenuShowsItAgain) {
  open_listing();
  run.keys().extended(pc::scan::down).key(pc::ctrl_z);
  const screen& s = shown();
  EXPECT_TRUE(text_at(s, 2, 3, "─── MOSTRAR ──", 0x5E));
  EXPECT_TRUE(text_at(s, 3, 3, " Verbs        ", 0x47));
}

}  // namespace
}  // namespace zv
