/*
 * Checks the drawing primitives by running each one on a fresh canvas and comparing the whole
 * result with a screen built by hand. Each drawing_case holds both halves, a function that draws
 * and one that writes the expected cells, and one parameterised test runs them all. As the
 * comparison covers the full grid, a stray cell fails as surely as a missing one. Rows 0 to 22 and
 * columns 0 to 75 form the drawing area whose edges many cases probe.
 */
#include "analysis/drawing.h"

#include <gtest/gtest.h>

#include <functional>

#include "support/analysis_fixtures.h"

namespace zv {
namespace {

using testing::expected_screen;

// The name becomes part of the test's name, so it must be unique and made of letters and digits
// without blanks.
struct drawing_case {
  const char* name;
  std::function<void(canvas&)> draw;
  std::function<void(expected_screen&)> expect;
};

class Primitives : public ::testing::TestWithParam<drawing_case> {};

// The canvas and the expected screen start out equal, so a case whose expect function does nothing
// states that its drawing leaves no trace.
TEST_P(Primitives, DrawExactlyTheirCells) {
  const drawing_case& c = GetParam();
  grid_canvas g = testing::analysis_canvas();
  expected_screen e;
  c.draw(g);
  c.expect(e);
  // The dump is built just when the comparison fails.
  EXPECT_TRUE(testing::same_cells(g, e.grid())) << testing::compare_dump(g, e.grid());
}

// 31 characters with its blanks. Centred on column 3 it would start at 3 - 15 = -12, and such a
// text is dropped whole, unlike one that runs past the right edge, which is cut.
const std::string sentence_label = " el meu avi agafa el seu abric ";

// An even length has no middle character, hence two centrings: " SN " on column 13 starts at 13 -
// 3/2 = 12 with put_centred and at 13 - 4/2 = 11 with put_centred_left. For an odd length both
// agree: "abc" starts at 12.
INSTANTIATE_TEST_SUITE_P(
    Drawing, Primitives,
    ::testing::Values(
        drawing_case{"TextClippedAtColumn75", [](canvas& c) { plot_text(c, 5, 74, " SN ", 0x4F); },
                     [](expected_screen& e) { e.text(5, 74, " S", 0x4F); }},
        drawing_case{"TextStartingLeftOfTheAreaIsNotDrawn",
                     [](canvas& c) { put_centred(c, 0, 3, sentence_label, 0x70); },
                     [](expected_screen&) {}},
        drawing_case{"TextBelowRow22IsNotDrawn", [](canvas& c) { plot_text(c, 23, 0, "x", 0x70); },
                     [](expected_screen&) {}},
        drawing_case{"CentredEven", [](canvas& c) { put_centred(c, 4, 13, " SN ", 0x4F); },
                     [](expected_screen& e) { e.text(4, 12, " SN ", 0x4F); }},
        drawing_case{"CentredLeftEven", [](canvas& c) { put_centred_left(c, 4, 13, " SN ", 0x4F); },
                     [](expected_screen& e) { e.text(4, 11, " SN ", 0x4F); }},
        drawing_case{"CentredOdd", [](canvas& c) { put_centred_left(c, 4, 13, "abc", 0x70); },
                     [](expected_screen& e) { e.text(4, 12, "abc", 0x70); }},
        drawing_case{"CentredEmpty", [](canvas& c) { put_centred(c, 4, 13, "", 0x70); },
                     [](expected_screen&) {}},
        drawing_case{"LinkDownLeft", [](canvas& c) { draw_link(c, 4, 13, 8, 5); },
                     [](expected_screen& e) {
                       // The bend lies on the middle row, (4 + 8) / 2 = 6. The upper stroke takes
                       // rows 4 and 5, the lower one row 7, and row 8 itself stays free for what
                       // the link leads to.
                       e.chars(4, {13}, '|').chars(5, {13}, '|').run(6, 6, 12, '-');
                       e.chars(6, {5, 13}, '+').chars(7, {5}, '|');
                     }},
        drawing_case{"LinkEitherWay", [](canvas& c) { draw_link(c, 8, 5, 4, 13); },
                     [](expected_screen& e) {
                       // The same cells as in the case before: the order in which the two ends are
                       // given does not matter.
                       e.chars(4, {13}, '|').chars(5, {13}, '|').run(6, 6, 12, '-');
                       e.chars(6, {5, 13}, '+').chars(7, {5}, '|');
                     }},
        drawing_case{"StraightLink", [](canvas& c) { draw_link(c, 8, 13, 4, 13); },
                     [](expected_screen& e) {
                       // Equal columns need no bend, so there is no '+', and the lower row, 8, is
                       // again left out.
                       for (int r = 4; r <= 7; ++r) e.chars(r, {13}, '|');
                     }},
        drawing_case{"LinkOnOneRow", [](canvas& c) { draw_link(c, 4, 21, 5, 30); },
                     [](expected_screen& e) {
                       // Rows 4 and 5 have their middle at row 4, so the bend falls on the upper
                       // row and no room is left for vertical strokes.
                       e.run(4, 22, 29, '-').chars(4, {21, 30}, '+');
                     }},
        drawing_case{"LineCharactersKeepTheAttribute",
                     [](canvas& c) {
                       // The text goes first to give the cells an attribute that the line must
                       // then leave alone.
                       plot_text(c, 2, 3, "ab", 0x4F);
                       // The end column is excluded: 3 to 5 covers columns 3 and 4.
                       draw_hline(c, 3, 5, 2);
                     },
                     [](expected_screen& e) { e.text(2, 3, "--", 0x4F); }},
        drawing_case{"EmptyRuns",
                     [](canvas& c) {
                       // Equal ends make an empty run, because the end is not part of it.
                       draw_vline(c, 3, 3, 5);
                       draw_hline(c, 7, 7, 5);
                     },
                     [](expected_screen&) {}},
        drawing_case{"LinesStopAtTheArea",
                     [](canvas& c) {
                       draw_vline(c, 20, 30, 2);
                       draw_hline(c, 70, 90, 1);
                     },
                     [](expected_screen& e) {
                       // Row 22 is the last of the area; the rest of the run to 30 is cut.
                       e.chars(20, {2}, '|').chars(21, {2}, '|').chars(22, {2}, '|');
                       e.run(1, 70, 75, '-');
                     }},
        drawing_case{"NegativePositionsAreSkipped",
                     [](canvas& c) {
                       plot_char(c, -1, 3, 'x');
                       plot_char(c, 3, -1, 'x');
                     },
                     [](expected_screen&) {}},
        drawing_case{"LeafLabelLonger", [](canvas& c) { draw_leaf(c, 8, 21, " NUCL ", "avi"); },
                     [](expected_screen& e) {
                       // The 6-character label starts at 21 - 5/2 = 19 and the dashes follow it
                       // exactly; the shorter word leans left, 21 - 3/2 = 20.
                       e.text(8, 19, " NUCL ", 0x21).text(9, 19, "------", 0x07);
                       e.text(10, 20, "avi", 0x70);
                     }},
        drawing_case{"LeafVerb", [](canvas& c) { draw_leaf(c, 8, 30, " VERB ", "agafa"); },
                     [](expected_screen& e) {
                       e.text(8, 28, " VERB ", 0x21).text(9, 28, "------", 0x07);
                       e.text(10, 28, "agafa", 0x70);
                     }},
        drawing_case{"LeafWordLonger", [](canvas& c) { draw_leaf(c, 8, 30, " SN ", "agafa"); },
                     [](expected_screen& e) {
                       // Now the label is the shorter text and leans left: 30 - 4/2 = 28, where
                       // plain centring would give 29.
                       e.text(8, 28, " SN ", 0x21).text(9, 28, "----", 0x07);
                       e.text(10, 28, "agafa", 0x70);
                     }},
        drawing_case{"LeafEqualLengths", [](canvas& c) { draw_leaf(c, 8, 30, " ADV ", "abric"); },
                     [](expected_screen& e) {
                       e.text(8, 28, " ADV ", 0x21).text(9, 28, "-----", 0x07);
                       e.text(10, 28, "abric", 0x70);
                     }},
        drawing_case{"LeafAtTheRightEdge", [](canvas& c) { draw_leaf(c, 8, 75, " NUCL ", "avi"); },
                     [](expected_screen& e) {
                       // Label and dashes start at 73 and keep three characters up to column 75;
                       // the word starts at 74 and keeps two.
                       e.text(8, 73, " NU", 0x21).text(9, 73, "---", 0x07);
                       e.text(10, 74, "av", 0x70);
                     }},
        drawing_case{"LeafAtTheBottom", [](canvas& c) { draw_leaf(c, 21, 21, " NUCL ", "avi"); },
                     [](expected_screen& e) {
                       // The word would fall on row 23, outside the area, so just label and dashes
                       // remain.
                       e.text(21, 19, " NUCL ", 0x21).text(22, 19, "------", 0x07);
                     }}),
    [](const ::testing::TestParamInfo<drawing_case>& p) { return std::string(p.param.name); });

// Blanks count as well: " MODIF " has 7 characters and gives 7 dashes, which is why the line under
// a leaf is as wide as its padded label.
TEST(DashString, HasTheTextsLength) {
  EXPECT_EQ(dash_string(" MODIF "), "-------");
  EXPECT_EQ(dash_string(""), "");
}

}  // namespace
}  // namespace zv
