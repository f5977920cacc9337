// The command line's renderers print a general layout's drawing as they
// print the program's own: the text canvas and SVG whole however wide, the
// brackets and JSON from the same labelled tree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/general_layout.h"
#include "grid/svg_cells.h"
#include "service/bounded_canvas.h"
#include "service/tree_output.h"

namespace zv {
namespace {

general_node wide_tree() {
  std::vector<general_node> leaves;
  for (const char* word : {"les", "muntanyes", "altissimes", "del", "nord", "amaguen", "uns",
                           "llacs", "transparents", "encara", "avui", "mateix"})
    leaves.push_back(general_phrase("N", 0x21, {general_word(word)}));
  return general_phrase("O", 0x4E, {general_phrase("SN", 0x4F, std::move(leaves))});
}

struct drawing {
  grid_canvas grid{0, 0};
  drawn_node drawn;
};

drawing drawn_whole(const std::string& root_label) {
  bounded_canvas whole(1u << 20);
  drawing d;
  d.drawn = draw_general_tree(whole, wide_tree(), root_label);
  EXPECT_FALSE(whole.overflowed());
  int left = 0;
  d.grid = whole.grid(left);
  EXPECT_EQ(left, 0);
  return d;
}

TEST(GeneralTreeOutput, TextAndSvgAreWholeWhenWiderThanTheScreen) {
  const drawing d = drawn_whole(" les muntanyes ... ");
  ASSERT_GT(d.grid.columns(), 80);
  const std::string text = canvas_text(d.grid, false);
  EXPECT_NE(text.find("transparents encara avui mateix"), std::string::npos) << text;
  // The root label centred on the root's column.
  EXPECT_EQ(text.substr(0, text.find('\n')).find("les muntanyes ..."),
            static_cast<std::size_t>(d.drawn.column - 9 + 1))
      << text;
  const std::string svg = svg_of_cells(d.grid);
  EXPECT_NE(svg.find("width=\"" + std::to_string(d.grid.columns() * svg_cell_width) + "\""),
            std::string::npos);
  // A character in the last column is drawn too.
  EXPECT_NE(svg.find("<text x=\"" + std::to_string((d.grid.columns() - 1) * svg_cell_width) + "\""),
            std::string::npos);
}

TEST(GeneralTreeOutput, JsonAndBracketsFollowTheLabelledTree) {
  const drawing d = drawn_whole(" les muntanyes ... ");
  const auto j = json_of_tree(d.drawn);
  EXPECT_EQ(j["label"], "les muntanyes ...");
  EXPECT_EQ(j["attribute"], "0x70");
  ASSERT_EQ(j["children"].size(), 1u);
  EXPECT_EQ(j["children"][0]["label"], "SN");
  EXPECT_EQ(j["children"][0]["attribute"], "0x4F");
  EXPECT_EQ(j["children"][0]["children"].size(), 12u);
  EXPECT_EQ(j["children"][0]["children"][10]["word"], "avui");
  EXPECT_EQ(j["children"][0]["children"][10]["row"], 8);
  EXPECT_EQ(bracket_tree(d.drawn).substr(0, 22), "[S [SN [N les] [N munt");
}

}  // namespace
}  // namespace zv
