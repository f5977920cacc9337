// The picture of several drawings written part by part holds the same
// bytes as the one-grid picture of svg_cells made from all of them: random
// grids of every colour, character and size, alone and stacked under
// headings with blank rows between.
#include "service/svg_picture.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "grid/svg_cells.h"

namespace zv {
namespace {

class collected final : public output_sink {
 public:
  void write(std::string_view bytes) override { text.append(bytes); }
  std::string text;
};

grid_canvas random_grid(std::mt19937& random) {
  std::uniform_int_distribution<int> size(0, 30), byte(0, 255), pick(0, 3);
  grid_canvas g(size(random) + 1, size(random));
  for (int r = 0; r < g.rows(); ++r)
    for (int c = 0; c < g.columns(); ++c) {
      // Mostly blanks on a few backgrounds, as a drawing is.
      const int kind = pick(random);
      g.at(r, c).character = static_cast<uint8_t>(kind == 0 ? byte(random) : ' ');
      g.at(r, c).attribute = static_cast<uint8_t>(kind == 1 ? byte(random) : 0x07);
    }
  return g;
}

// The old way: one grid with every part, under its heading, a blank row
// between two parts.
grid_canvas assembled(const std::vector<picture_part>& parts) {
  int rows = 0, columns = 0;
  for (const picture_part& p : parts) {
    if (rows > 0) ++rows;
    if (!p.heading.empty()) ++rows;
    columns = std::max(columns, static_cast<int>(p.heading.size()));
    if (p.grid != nullptr) {
      rows += p.grid->rows();
      columns = std::max(columns, p.grid->columns());
    }
  }
  grid_canvas picture(rows, columns, cell{' ', 0x07});
  int row = 0;
  for (const picture_part& p : parts) {
    if (row > 0) ++row;
    if (!p.heading.empty()) {
      for (std::size_t c = 0; c < p.heading.size(); ++c)
        picture.at(row, static_cast<int>(c)).character = static_cast<uint8_t>(p.heading[c]);
      ++row;
    }
    if (p.grid == nullptr) continue;
    for (int r = 0; r < p.grid->rows(); ++r, ++row)
      for (int c = 0; c < p.grid->columns(); ++c) picture.at(row, c) = p.grid->at(r, c);
  }
  return picture;
}

std::string written(const std::vector<picture_part>& parts, std::string_view title) {
  svg_picture picture;
  for (const picture_part& p : parts) picture.measure(p);
  collected out;
  out.write(picture.header(title));
  for (const picture_part& p : parts) picture.backgrounds(p, out);
  for (const picture_part& p : parts) picture.characters(p, out);
  out.write(svg_picture::footer());
  return out.text;
}

TEST(SvgPicture, PartByPartIsTheOneGridPicture) {
  std::mt19937 random(17);
  const std::vector<std::string> headings = {
      "", "reading 1:", "reading 12:", ">> FRASE NO RECONEGUDA  <<", "sentence too long"};
  for (int round = 0; round < 300; ++round) {
    std::vector<grid_canvas> grids;
    const int count = 1 + round % 5;
    for (int k = 0; k < count; ++k) grids.push_back(random_grid(random));
    std::vector<picture_part> parts;
    for (int k = 0; k < count; ++k) {
      const std::string& heading = headings[static_cast<std::size_t>(random()) % headings.size()];
      // Now and then a heading alone, as a message is.
      const bool alone = random() % 7 == 0 && !heading.empty();
      parts.push_back({heading, alone ? nullptr : &grids[static_cast<std::size_t>(k)]});
    }
    const std::string title = round % 3 == 0 ? "" : "el <meu> avi & agafa";
    ASSERT_EQ(written(parts, title), svg_of_cells(assembled(parts), title)) << "round " << round;
  }
}

// The markup characters of XML in the title, in a heading and in a grid's
// cells, each as a reference or as itself, as svg_cells writes them.
TEST(SvgPicture, EveryMarkupCharacterInTheTitleTheHeadingsAndTheCells) {
  struct markup_case {
    char character;
    const char* written;
  };
  const std::vector<markup_case> markup = {
      {'&', "&amp;"}, {'<', "&lt;"}, {'>', "&gt;"}, {'"', "\""}, {'\'', "'"}};
  std::string title, title_written, heading;
  grid_canvas grid(1, static_cast<int>(markup.size()));
  for (std::size_t k = 0; k < markup.size(); ++k) {
    title += std::string("x") + markup[k].character;
    title_written += std::string("x") + markup[k].written;
    heading += markup[k].character;
    grid.at(0, static_cast<int>(k)).character = static_cast<uint8_t>(markup[k].character);
  }
  const std::string svg = written({{heading, &grid}}, title);
  EXPECT_NE(svg.find("<title>" + title_written + "</title>\n"), std::string::npos) << svg;
  // Row 0 is the heading, row 1 the grid's.
  for (const int row : {0, 1})
    for (std::size_t k = 0; k < markup.size(); ++k) {
      const std::string text =
          "<text x=\"" + std::to_string(9 * k) + "\" y=\"" + std::to_string(18 * row + 14) +
          "\" fill=\"#aaaaaa\" textLength=\"9\">" + markup[k].written + "</text>\n";
      EXPECT_NE(svg.find(text), std::string::npos)
          << "'" << markup[k].character << "' on row " << row << "\n"
          << svg;
    }
}

}  // namespace
}  // namespace zv
