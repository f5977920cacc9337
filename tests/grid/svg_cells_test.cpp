// The markup characters of XML in a picture of cells: in a cell and in the
// title each stands as the reference or the character that the picture has
// always held, so that the picture stays well-formed XML and a reader gets
// the character back.
#include "grid/svg_cells.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zv {
namespace {

struct markup_case {
  char character;
  const char* written;  // in a text element and in the title
};

// Inside an element's text only "&" and "<" must be references; ">" is
// one too, as it has always been, and the quotes stay as they are.
const std::vector<markup_case> markup = {
    {'&', "&amp;"}, {'<', "&lt;"}, {'>', "&gt;"}, {'"', "\""}, {'\'', "'"}};

TEST(SvgCells, EveryMarkupCharacterOfACellAndOfTheTitle) {
  grid_canvas g(1, static_cast<int>(markup.size()));
  std::string title, title_written;
  for (std::size_t k = 0; k < markup.size(); ++k) {
    g.at(0, static_cast<int>(k)).character = static_cast<uint8_t>(markup[k].character);
    title += std::string("x") + markup[k].character;
    title_written += std::string("x") + markup[k].written;
  }
  const std::string svg = svg_of_cells(g, title);
  EXPECT_NE(svg.find("<title>" + title_written + "</title>\n"), std::string::npos) << svg;
  for (std::size_t k = 0; k < markup.size(); ++k) {
    const std::string text = "<text x=\"" + std::to_string(9 * k) +
                             "\" y=\"14\" fill=\"#aaaaaa\" textLength=\"9\">" + markup[k].written +
                             "</text>\n";
    EXPECT_NE(svg.find(text), std::string::npos) << "'" << markup[k].character << "'\n" << svg;
  }
  // Every "&" starts a reference, and "<" and ">" only stand in tags.
  for (std::size_t at = svg.find('&'); at != std::string::npos; at = svg.find('&', at + 1))
    EXPECT_TRUE(svg.compare(at, 5, "&amp;") == 0 || svg.compare(at, 4, "&lt;") == 0 ||
                svg.compare(at, 4, "&gt;") == 0)
        << svg.substr(at, 8);
  for (std::size_t from = 0, open; (open = svg.find('>', from)) != std::string::npos;) {
    const std::size_t close = svg.find('<', open);
    if (close == std::string::npos) break;
    const std::string between = svg.substr(open + 1, close - open - 1);
    EXPECT_EQ(between.find('>'), std::string::npos) << between;
    from = close;
  }
}

}  // namespace
}  // namespace zv
