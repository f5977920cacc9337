// The drawings of `zorvalen analyse` beyond the screen's window: the whole
// tree in text and SVG, every reading (--all), running text (--text) and one
// file per sentence (--output), held against the interactive program's own
// screen with the shipped lexicon.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "cli/analyse_cli.h"
#include "grid/cp437.h"
#include "grid/svg_cells.h"
#include "lexicon/lexicon_file.h"
#include "service/svg_palette.h"
#include "support/command_call.h"
#include "support/program_run.h"
#include "support/temp_folder.h"
#include "terminal/pc_keys.h"

namespace zv {
namespace {

using json = nlohmann::json;

using testing::command_result;

command_result analyse(const std::vector<std::string>& args, const std::string& input = "") {
  return testing::call_command([&](cli_io& io) { return analyse_command_line(args, io); }, input);
}

std::string file_bytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

const std::string& shipped_lexicon() {
  static const std::string text = file_bytes(std::string(ZV_SOURCE_DIR) + "/data/analisis.len");
  return text;
}

// A folder with the shipped lexicon as analisis.len, current while it lives.
struct shipped_folder {
  shipped_folder() { folder.write("analisis.len", shipped_lexicon()); }
  testing::temp_folder folder;
};

// The screen after the program has drawn the sentence (UTF-8) with the
// shipped lexicon, at the key wait that follows the drawing.
screen screen_of(const std::string& sentence) {
  testing::program_run run;
  load_facts_from_text(run.app().lex(), shipped_lexicon());
  run.keys().extended(pc::scan::up).key(pc::enter);  // ANALITZAR
  run.keys().type(utf8_to_cp437(sentence)).key(pc::enter).key(' ');
  EXPECT_FALSE(run.run());
  return run.keys().shown();
}

// The window's cell (row, column) of the tree drawing: screen row + 1,
// column + 1.
const cell& window_cell(const screen& s, int row, int column) { return s.at(row + 1, column + 1); }

// A cell as an SVG picture shows it.
struct picture_cell {
  std::string character = " ";  // UTF-8
  std::string foreground, background;
  friend bool operator==(const picture_cell&, const picture_cell&) = default;
};

std::ostream& operator<<(std::ostream& os, const picture_cell& c) {
  return os << "'" << c.character << "' " << c.foreground << " on " << c.background;
}

picture_cell picture_of(const cell& c) {
  picture_cell p;
  if (c.character != ' ' && c.character != 0) {
    p.character = cp437_to_utf8(std::string(1, static_cast<char>(c.character)), true);
    p.foreground = pc_colour_hex(c.attribute & 15);
  }
  p.background = pc_colour_hex((c.attribute >> 4) & 7);
  return p;
}

// The cells of an SVG picture of cells, read back from its rectangles and
// texts, after xmllint has found it well-formed XML.
struct picture {
  int rows = 0, columns = 0;
  std::vector<std::vector<picture_cell>> cells;
  std::string title;
  const picture_cell& at(int row, int column) const { return cells.at(row).at(column); }
};

picture read_picture(const std::string& svg) {
  picture p;
  {
    std::ofstream("picture.svg", std::ios::binary) << svg;
    EXPECT_EQ(std::system("xmllint --noout picture.svg"), 0) << svg.substr(0, 400);
  }
  std::smatch m;
  const std::regex size(R"re(<svg [^>]*width="(\d+)" height="(\d+)")re");
  if (!std::regex_search(svg, m, size)) {
    ADD_FAILURE() << "no size";
    return p;
  }
  p.columns = std::stoi(m[1]) / svg_cell_width;
  p.rows = std::stoi(m[2]) / svg_cell_height;
  p.cells.assign(p.rows, std::vector<picture_cell>(p.columns));
  const std::regex title(R"re(<title>([^<]*)</title>)re");
  if (std::regex_search(svg, m, title)) p.title = m[1];
  const std::regex rect(
      R"re(<rect x="(\d+)" y="(\d+)" width="(\d+)" height="18" fill="(#[0-9a-f]{6})"/>)re");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), rect); it != std::sregex_iterator();
       ++it) {
    const int row = std::stoi((*it)[2]) / svg_cell_height;
    const int from = std::stoi((*it)[1]) / svg_cell_width;
    const int to = from + std::stoi((*it)[3]) / svg_cell_width;
    for (int c = from; c < to; ++c) p.cells.at(row).at(c).background = (*it)[4];
  }
  const std::regex text(
      R"re(<text x="(\d+)" y="(\d+)" fill="(#[0-9a-f]{6})" textLength="9">([^<]*)</text>)re");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), text); it != std::sregex_iterator();
       ++it) {
    picture_cell& c =
        p.cells.at(std::stoi((*it)[2]) / svg_cell_height).at(std::stoi((*it)[1]) / svg_cell_width);
    c.character = (*it)[4];
    if (c.character == "&lt;") c.character = "<";
    if (c.character == "&gt;") c.character = ">";
    if (c.character == "&amp;") c.character = "&";
    c.foreground = (*it)[3];
  }
  return p;
}

// The text of a picture's row, blanks included.
std::string picture_row(const picture& p, int row) {
  std::string out;
  for (int c = 0; c < p.columns; ++c) out += p.at(row, c).character;
  return out;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The tree's rows of the text format: what follows the blank line after the
// word listing.
std::vector<std::string> tree_lines(const std::string& out) {
  const std::size_t blank = out.find("\n\n");
  return lines_of(out.substr(blank == std::string::npos ? 0 : blank + 2));
}

// The shipped lexicon's sentence whose verb phrase the screen's window cuts
// off entirely (it starts past column 78), and whose tree runs below row 22.
const char* const long_sentence = "el fill del meu germà que viu a Girona menja pa";

TEST(WholeTree, TextHoldsTheWholeTreeAndTheScreensDrawingWithinItsWindow) {
  shipped_folder here;
  const screen s = screen_of(long_sentence);
  const command_result whole = analyse({long_sentence});
  ASSERT_EQ(whole.status, 0) << whole.err;
  const std::vector<std::string> rows = tree_lines(whole.out);
  ASSERT_GT(rows.size(), 23u);  // deeper than the window
  std::size_t widest = 0;
  for (const std::string& row : rows) widest = std::max(widest, utf8_to_cp437(row).size());
  EXPECT_GT(widest, 78u);  // and wider
  // Every word stands whole on the last row of some leaf.
  for (const char* word : {"fill", "germà", "Girona", "menja", "pa"}) {
    bool found = false;
    for (const std::string& row : rows)
      found = found || (" " + row + " ").find(std::string(" ") + word + " ") != std::string::npos;
    EXPECT_TRUE(found) << word;
  }
  // Within the window's drawing area (rows 0-22, columns 0-75) the whole
  // tree's characters are the screen's; columns 76 and 77 of the screen
  // are never drawn.
  for (int r = 0; r < 23; ++r) {
    std::string row = r < static_cast<int>(rows.size()) ? utf8_to_cp437(rows[r]) : "";
    row.resize(std::max<std::size_t>(row.size(), 76), ' ');
    for (int c = 0; c < 76; ++c)
      EXPECT_EQ(row[c], static_cast<char>(window_cell(s, r, c).character))
          << "row " << r << ", column " << c;
    EXPECT_EQ(window_cell(s, r, 76).character, ' ');
    EXPECT_EQ(window_cell(s, r, 77).character, ' ');
  }

  // --screen keeps the window exactly: the screen's rows, cut where it cuts.
  const command_result window = analyse({"--screen", long_sentence});
  std::vector<std::string> screen_rows;
  for (int r = 1; r <= 23; ++r) {
    std::string row = cp437_to_utf8(testing::row_text(s, r, 1, 78), true);
    while (!row.empty() && row.back() == ' ') row.pop_back();
    screen_rows.push_back(row);
  }
  while (!screen_rows.empty() && screen_rows.back().empty()) screen_rows.pop_back();
  EXPECT_EQ(tree_lines(window.out), screen_rows);
  // The JSON rows are the text format's.
  const json object = json::parse(analyse({"--format", "json", long_sentence}).out);
  EXPECT_EQ(object["rows"].get<std::vector<std::string>>(), rows);
}

TEST(WholeTree, SvgIsValidXmlWithEveryCellOfTheDrawingInTheScreensColours) {
  shipped_folder here;
  const screen s = screen_of(long_sentence);
  const command_result svg = analyse({"--format", "svg", long_sentence});
  ASSERT_EQ(svg.status, 0) << svg.err;
  ASSERT_EQ(svg.out.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\"", 0), 0u);
  const picture p = read_picture(svg.out);
  EXPECT_EQ(p.title, long_sentence);
  const std::vector<std::string> text_rows = tree_lines(analyse({long_sentence}).out);
  ASSERT_EQ(p.rows, static_cast<int>(text_rows.size()));
  // Row by row the picture shows what the text format prints.
  for (int r = 0; r < p.rows; ++r) {
    std::string row = picture_row(p, r);
    while (!row.empty() && row.back() == ' ') row.pop_back();
    EXPECT_EQ(row, text_rows[r]) << "row " << r;
  }
  // Every word and every label of the tree is in it, with the screen's
  // colours: labels blue on green, words black on light grey.
  std::string all_rows;
  for (int r = 0; r < p.rows; ++r) all_rows += picture_row(p, r) + "\n";
  for (const char* text : {" el fill del meu germà que viu a Girona menja pa ", " SN ", " SV ",
                           " NEXE ", " CLREL ", " REL ", " VERB ", " PREP ", " MODIF ", " NUCL ",
                           " SUBS ", " COMPL ", "Girona", "germà", " SP "})
    EXPECT_NE(all_rows.find(text), std::string::npos) << text;
  // Within the window, cell for cell (character, foreground, background),
  // the screen's drawing.
  for (int r = 0; r < 23; ++r)
    for (int c = 0; c < 76; ++c)
      ASSERT_EQ(p.at(r, c), picture_of(window_cell(s, r, c))) << "row " << r << ", column " << c;
  // And beyond it the verb phrase that the window loses, in its colours:
  // " SV " bright white on red, "menja" black on light grey.
  const std::size_t sv = picture_row(p, 4).find(" SV ");
  ASSERT_NE(sv, std::string::npos);
  EXPECT_GT(sv, 78u);
  EXPECT_EQ(p.at(4, static_cast<int>(sv) + 1), (picture_cell{"S", "#ffffff", "#aa0000"}));

  // --screen: the 23 x 78 window exactly.
  const picture window = read_picture(analyse({"--format=svg", "--screen", long_sentence}).out);
  ASSERT_EQ(window.rows, 23);
  ASSERT_EQ(window.columns, 78);
  for (int r = 0; r < 23; ++r)
    for (int c = 0; c < 78; ++c)
      ASSERT_EQ(window.at(r, c), picture_of(window_cell(s, r, c)))
          << "row " << r << ", column " << c;
}

// The root label centred on column 9 is 32 characters long: on the screen
// it would start at column -6, so the screen draws none of it; the whole
// tree draws it, and every row starts 6 columns further left.
TEST(WholeTree, ARootLabelLeftOfTheWindowIsDrawnWholeWithTheRowsMovedRight) {
  shipped_folder here;
  const char* const sentence = "veu la noia que menja una poma";
  const screen s = screen_of(sentence);
  const std::vector<std::string> rows = tree_lines(analyse({sentence}).out);
  ASSERT_GT(rows.size(), 1u);
  EXPECT_EQ(rows[0], " veu la noia que menja una poma");  // trailing blank dropped
  // On the screen row 0 keeps the top of the root's link, which the label
  // covers when it is drawn.
  EXPECT_EQ(testing::row_text(s, 1, 1, 78), std::string(9, ' ') + "|" + std::string(68, ' '));
  for (int r = 1; r < 23; ++r) {
    std::string row = r < static_cast<int>(rows.size()) ? utf8_to_cp437(rows[r]) : "";
    row.resize(std::max<std::size_t>(row.size(), 6 + 76), ' ');
    EXPECT_EQ(row.substr(0, 6), std::string(6, ' ')) << "row " << r;
    EXPECT_EQ(row.substr(6, 76), testing::row_text(s, r + 1, 1, 76)) << "row " << r;
  }
}

TEST(WholeTree, RsvgConvertRendersThePictureAtItsSize) {
  shipped_folder here;
  std::ofstream("tree.svg", std::ios::binary)
      << analyse({"--format", "svg", "la noia que viu a Barcelona menja una poma"}).out;
  ASSERT_EQ(std::system("rsvg-convert -o tree.png tree.svg"), 0);
  const std::string png = file_bytes("tree.png");
  ASSERT_GT(png.size(), 24u);
  ASSERT_EQ(png.substr(1, 3), "PNG");
  const auto be32 = [&png](std::size_t at) {
    return (static_cast<unsigned char>(png[at]) << 24) |
           (static_cast<unsigned char>(png[at + 1]) << 16) |
           (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
  };
  const picture p = read_picture(file_bytes("tree.svg"));
  EXPECT_EQ(be32(16), static_cast<unsigned>(p.columns * svg_cell_width));
  EXPECT_EQ(be32(20), static_cast<unsigned>(p.rows * svg_cell_height));
}

// The contrast of two "#rrggbb" colours, as WCAG 2 computes it.
double contrast_ratio(const std::string& a, const std::string& b) {
  const auto luminance = [](const std::string& hex) {
    double l = 0;
    const double weights[] = {0.2126, 0.7152, 0.0722};
    for (int i = 0; i < 3; ++i) {
      const double v =
          std::stoi(hex.substr(1 + 2 * static_cast<std::size_t>(i), 2), nullptr, 16) / 255.0;
      l += weights[i] * (v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
    }
    return l;
  };
  const double x = luminance(a), y = luminance(b);
  return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// --theme light: the same picture, cell for cell, with each of the screen's
// colours given by the light palette; --theme dark is the default's bytes.
TEST(WholeTree, LightThemeMapsEveryColourOfTheScreensPicture) {
  shipped_folder here;
  const svg_palette& light = light_palette();
  struct picture_case {
    const char* name;
    std::vector<std::string> args;
  };
  const std::vector<picture_case> cases = {
      {"one reading", {"--format", "svg", long_sentence}},
      {"every reading", {"--format", "svg", "--all", "la noia menja una poma"}},
      {"window", {"--format", "svg", "--screen", long_sentence}},
      {"not recognised", {"--format", "svg", "el gos vola"}},
      {"another grammar", {"--format", "svg", "--grammar", "catala", "el gat dorm"}},
  };
  for (const picture_case& c : cases) {
    SCOPED_TRACE(c.name);
    const command_result dark = analyse(c.args);
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), {"--theme", "dark"});
    EXPECT_EQ(analyse(args).out, dark.out);
    args[1] = "light";
    const command_result lit = analyse(args);
    EXPECT_EQ(lit.status, dark.status);
    const picture screen_colours = read_picture(dark.out), light_colours = read_picture(lit.out);
    ASSERT_EQ(light_colours.rows, screen_colours.rows);
    ASSERT_EQ(light_colours.columns, screen_colours.columns);
    EXPECT_EQ(light_colours.title, screen_colours.title);
    const auto number_of = [](const std::string& hex, int count) {
      for (int n = 0; n < count; ++n)
        if (hex == pc_colour_hex(n)) return n;
      return -1;
    };
    for (int r = 0; r < screen_colours.rows; ++r)
      for (int k = 0; k < screen_colours.columns; ++k) {
        const picture_cell& was = screen_colours.at(r, k);
        picture_cell expected = was;
        const int background = number_of(was.background, 8);
        ASSERT_GE(background, 0) << was;
        expected.background = light.background[background];
        if (!was.foreground.empty()) {
          const int foreground = number_of(was.foreground, 16);
          ASSERT_GE(foreground, 0) << was;
          expected.foreground = light.foreground[foreground];
        }
        ASSERT_EQ(light_colours.at(r, k), expected) << "row " << r << ", column " << k;
        // Every letter readable on paper (the contrast WCAG asks of text).
        if (!was.foreground.empty()) {
          EXPECT_GE(contrast_ratio(expected.foreground, expected.background), 4.5)
              << expected << " at row " << r << ", column " << k;
        }
      }
  }
  // White paper under a drawing: the screen's black background is white.
  EXPECT_EQ(std::string(light.background[0]), "#ffffff");
}

TEST(WholeTree, OutputFolderHoldsOneFileNamedByNumberPerSentence) {
  shipped_folder here;
  const command_result r =
      analyse({"--format", "svg", "--output", "pictures", "el gat menja", "el gos vola"});
  EXPECT_EQ(r.status, 1);  // the second has a word of no class
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(here.folder.exists("pictures/1.svg"));
  EXPECT_TRUE(here.folder.exists("pictures/2.svg"));
  EXPECT_FALSE(here.folder.exists("pictures/3.svg"));
  EXPECT_EQ(here.folder.read("pictures/1.svg"), analyse({"--format", "svg", "el gat menja"}).out);
  EXPECT_NE(here.folder.read("pictures/2.svg").find(">&gt;</text>"), std::string::npos);
  // Lines of standard input, in json: one object per file.
  EXPECT_EQ(
      analyse({"--format", "json", "--output", "objects"}, "el gat menja\n\nJoan dorm\n").status,
      0);
  EXPECT_EQ(here.folder.read("objects/2.json"), analyse({"--format", "json", "Joan dorm"}).out);
  // Standard output takes one picture.
  const command_result two = analyse({"--format", "svg", "el gat menja", "Joan dorm"});
  EXPECT_EQ(two.status, 2);
  EXPECT_EQ(two.out, "");
  EXPECT_NE(two.err.find("--output"), std::string::npos);
}

// "la noia menja una poma": the article "la" also heads a noun phrase of its
// own with "noia" as its one-word complement, a reading that the display
// draws without the subject's words.
TEST(AllReadings, AnAmbiguousSentenceGivesItsReadingsInTheGrammarsOrder) {
  shipped_folder here;
  const char* const sentence = "la noia menja una poma";
  const std::vector<std::string> parses = {
      R"p(sent(nounp(determ("la"),"noia",none),verbp("menja",nounp(determ("una"),"poma",none))))p",
      R"p(sent(nounp(none,"la",relcl("noia",none)),verbp("menja",nounp(determ("una"),"poma",none))))p",
  };
  const json object = json::parse(analyse({"--all", "--format", "json", sentence}).out);
  ASSERT_EQ(object["readings"].size(), parses.size());
  for (std::size_t k = 0; k < parses.size(); ++k) {
    EXPECT_EQ(object["readings"][k]["reading"], k + 1);
    EXPECT_EQ(object["readings"][k]["parse"], parses[k]);
  }
  // The first is the screen's: the same tree and the same rows as without --all.
  const json first = json::parse(analyse({"--format", "json", sentence}).out);
  EXPECT_EQ(object["readings"][0]["tree"], first["tree"]);
  EXPECT_EQ(object["readings"][0]["rows"], first["rows"]);
  EXPECT_EQ(object["parse"], first["parse"]);

  // In text, each reading under its number; the first is the default output.
  const command_result text = analyse({"--all", sentence});
  const command_result plain = analyse({sentence});
  const std::string listing = plain.out.substr(0, plain.out.find("\n\n") + 1);
  const std::string first_rows = plain.out.substr(listing.size() + 1);
  EXPECT_EQ(text.out.rfind(listing + "\nreading 1:\n" + first_rows + "\nreading 2:\n", 0), 0u)
      << text.out;
  std::string second_rows;
  for (const json& row : object["readings"][1]["rows"])
    second_rows += row.get<std::string>() + "\n";
  EXPECT_EQ(text.out, listing + "\nreading 1:\n" + first_rows +
                          "\nreading 2:\nthe drawing does not show: la noia\n" + second_rows);
  // At most N.
  EXPECT_EQ(json::parse(analyse({"--all=1", "--format", "json", sentence}).out)["readings"].size(),
            1u);
  // In SVG, one picture with both, each under its heading.
  const picture p = read_picture(analyse({"--all", "--format", "svg", sentence}).out);
  std::vector<std::string> headings;
  for (int r = 0; r < p.rows; ++r)
    if (picture_row(p, r).rfind("reading ", 0) == 0) headings.push_back(picture_row(p, r));
  ASSERT_EQ(headings.size(), 2u);
  EXPECT_EQ(headings[0].substr(0, 10), "reading 1:");
  EXPECT_EQ(headings[1].substr(0, 10), "reading 2:");
}

// --all marks a reading whose drawing leaves words out ("la noia menja una
// poma": its second reading draws no subject), keeps it in its place, and
// says of a sentence whose search found one reading that there is no other
// ("Joan dorm") in text, LaTeX and svg; brackets and json, read by
// programs, say it by their count of readings alone.
TEST(AllReadings, AReadingThatLeavesWordsOutIsMarkedAndAnOnlyReadingSaysSo) {
  shipped_folder here;
  const char* const ambiguous = "la noia menja una poma";
  const char* const single = "Joan dorm";
  struct format_case {
    const char* format;
    std::string marked;    // follows reading 2's heading (or its line)
    std::string no_other;  // ends the one-reading sentence's output
  };
  const std::string second = "[S [SV [VERB menja] [COMPL [MODIF una] [SUBS poma]]]]";
  const std::vector<format_case> cases = {
      {"text", "\nreading 2:\nthe drawing does not show: la noia\n      la noia menja",
       "    Joan     dorm\n\nno other reading\n"},
      {"brackets", "reading 2: " + second + "\nthe drawing does not show: la noia\n",
       "dorm : verb\nreading 1: [S [SN [NUCL Joan]] [SV [VERB dorm]]]\n"},
      {"qtree",
       "% reading 2:\n\\Tree [.S [.SV [.VERB menja ] [.COMPL [.MODIF una ] [.SUBS poma ] ] ] ]\n"
       "% the drawing does not show: la noia\n",
       "\\Tree [.S [.SN [.NUCL Joan ] ] [.SV [.VERB dorm ] ] ]\n% no other reading\n"},
      {"forest",
       "[S [SV [VERB [menja]] [COMPL [MODIF [una]] [SUBS [poma]]]]]\n\\end{forest}\n"
       "% the drawing does not show: la noia\n",
       "[S [SN [NUCL [Joan]]] [SV [VERB [dorm]]]]\n\\end{forest}\n% no other reading\n"},
  };
  for (const format_case& c : cases) {
    SCOPED_TRACE(c.format);
    const command_result both = analyse({"--all", "--format", c.format, ambiguous});
    EXPECT_EQ(both.status, 0);
    EXPECT_NE(both.out.find(c.marked), std::string::npos) << both.out;
    EXPECT_EQ(both.out.find("does not show", both.out.find("reading 1:") + 1),
              both.out.find("does not show"));  // once, and for reading 2
    EXPECT_LT(both.out.find("reading 2:"), both.out.find("does not show"));
    EXPECT_EQ(both.out.find("no other reading"), std::string::npos);
    const command_result one = analyse({"--all", "--format", c.format, single});
    ASSERT_GE(one.out.size(), c.no_other.size());
    EXPECT_EQ(one.out.substr(one.out.size() - c.no_other.size()), c.no_other) << one.out;
    // --all 1 does not search on, so it cannot say; without --all nothing
    // is added.
    const command_result asked_one = analyse({"--all", "1", "--format", c.format, single});
    const std::string format = c.format;
    const std::string line = format == "text"                          ? "\nno other reading\n"
                             : format == "qtree" || format == "forest" ? "% no other reading\n"
                                                                       : "no other reading\n";
    EXPECT_EQ(asked_one.out + (format == "brackets" ? "" : line), one.out);
    for (const char* sentence : {ambiguous, single}) {
      const std::string plain = analyse({"--format", c.format, sentence}).out;
      EXPECT_EQ(plain.find("does not show"), std::string::npos);
      EXPECT_EQ(plain.find("no other reading"), std::string::npos);
    }
  }

  // Another grammar's readings, drawn whole, say it the same way.
  const std::string other = analyse({"--all", "--grammar", "catala", single}).out;
  EXPECT_EQ(other.substr(other.size() - 18), "\nno other reading\n");
  EXPECT_EQ(analyse({"--all", "--grammar", "catala", "--format", "brackets", single})
                .out.find("no other"),
            std::string::npos);

  // json: the reading that leaves words out names them; the others, and
  // the sentence's own fields, are as they were.
  const json both = json::parse(analyse({"--all", "--format", "json", ambiguous}).out);
  ASSERT_EQ(both["readings"].size(), 2u);
  EXPECT_FALSE(both["readings"][0].contains("not_shown"));
  EXPECT_EQ(both["readings"][1]["not_shown"], json::array({"la", "noia"}));
  EXPECT_FALSE(both.contains("not_shown"));
  const json one = json::parse(analyse({"--all", "--format", "json", single}).out);
  EXPECT_EQ(one["readings"].size(), 1u);
  EXPECT_FALSE(one["readings"][0].contains("not_shown"));
  EXPECT_EQ(analyse({"--all", "--format", "json", single}).out.find("no other"), std::string::npos);

  // svg: the mark is the row under reading 2's heading, and the one-reading
  // picture ends with its line.
  const picture marked = read_picture(analyse({"--all", "--format", "svg", ambiguous}).out);
  int heading = -1;
  for (int r = 0; r < marked.rows; ++r)
    if (picture_row(marked, r).rfind("reading 2:", 0) == 0) heading = r;
  ASSERT_GE(heading, 0);
  EXPECT_EQ(picture_row(marked, heading + 1).rfind("the drawing does not show: la noia ", 0), 0u);
  const picture single_picture = read_picture(analyse({"--all", "--format", "svg", single}).out);
  EXPECT_EQ(picture_row(single_picture, single_picture.rows - 1).rfind("no other reading ", 0), 0u);
  EXPECT_EQ(picture_row(single_picture, single_picture.rows - 2).find_first_not_of(' '),
            std::string::npos);
}

TEST(AllReadings, ASentenceWithoutAReadingHasNone) {
  shipped_folder here;
  const json object = json::parse(analyse({"--all", "--format=json", "el gos vola"}).out);
  EXPECT_EQ(object["recognised"], false);
  EXPECT_EQ(object["readings"], json::array());
}

TEST(RunningText, AParagraphWithCapitalsCommasBracketsAndFullStops) {
  shipped_folder here;
  const std::string paragraph =
      "El meu avi agafa el seu abric. La noia (que viu a Barcelona) menja una poma!\n"
      "Joan, el gat menja.  Viu a Girona?";
  const command_result r = analyse({"--text", "--format", "json"}, paragraph);
  const std::vector<std::string> objects = lines_of(r.out);
  ASSERT_EQ(objects.size(), 4u) << r.out;
  struct expected {
    std::string sentence, text;
    std::vector<std::pair<std::string, std::string>> folded;
    std::vector<std::pair<std::string, int>> left_out;
    bool recognised;
  };
  const std::vector<expected> sentences = {
      {"el meu avi agafa el seu abric",
       "El meu avi agafa el seu abric.",
       {{"El", "el"}},
       {{".", 29}},
       true},
      {"la noia que viu a Barcelona menja una poma",
       "La noia (que viu a Barcelona) menja una poma!",
       {{"La", "la"}},
       {{"(", 8}, {")", 28}, {"!", 44}},
       true},
      // "Joan" is a proper noun: it keeps its capital.
      {"Joan el gat menja", "Joan, el gat menja.", {}, {{",", 4}, {".", 18}}, false},
      {"viu a Girona", "Viu a Girona?", {{"Viu", "viu"}}, {{"?", 12}}, true},
  };
  for (std::size_t k = 0; k < sentences.size(); ++k) {
    const expected& e = sentences[k];
    const json o = json::parse(objects[k]);
    EXPECT_EQ(o["sentence"], e.sentence);
    EXPECT_EQ(o["text"], e.text);
    ASSERT_EQ(o["folded"].size(), e.folded.size()) << e.text;
    for (std::size_t i = 0; i < e.folded.size(); ++i) {
      EXPECT_EQ(o["folded"][i]["word"], e.folded[i].first);
      EXPECT_EQ(o["folded"][i]["as"], e.folded[i].second);
    }
    ASSERT_EQ(o["left_out"].size(), e.left_out.size()) << e.text;
    for (std::size_t i = 0; i < e.left_out.size(); ++i) {
      EXPECT_EQ(o["left_out"][i]["mark"], e.left_out[i].first);
      EXPECT_EQ(o["left_out"][i]["at"], e.left_out[i].second);
    }
    EXPECT_EQ(o["recognised"], e.recognised) << e.text;
    // Everything else as the screen takes the line without the marks: the
    // same words, columns and tree.
    json typed = json::parse(analyse({"--format", "json", e.sentence}).out);
    for (const char* key : {"sentence", "words", "recognised", "parse", "tree", "rows"})
      EXPECT_EQ(o[key], typed[key]) << key << " of " << e.text;
  }
  EXPECT_EQ(r.status, 1);  // the third is not recognised

  // Without --text the same paragraph is two lines, neither recognised.
  EXPECT_EQ(analyse({"--format", "brackets"}, paragraph).status, 1);
  // Text formats print the sentences as the analysis takes them; a piece
  // with no word left ("...") is no sentence.
  const command_result text = analyse({"--text", "--format", "brackets", "Joan dorm... Viu!"});
  EXPECT_EQ(text.out,
            "Joan : nom propi\ndorm : verb\n[S [SN [NUCL Joan]] [SV [VERB dorm]]]\n\n"
            "viu : verb\n[S [SV [VERB viu]]]\n");
}

TEST(RunningText, AMarkThatTheLexiconHoldsStaysAWord) {
  shipped_folder here;
  // The shipped lexicon holds the apostrophe as an article.
  const json o = json::parse(analyse({"--text", "--format=json", "L'avi dorm."}).out);
  EXPECT_EQ(o["sentence"], "l'avi dorm");
  ASSERT_EQ(o["words"].size(), 4u);
  EXPECT_EQ(o["words"][1]["word"], "'");
  EXPECT_EQ(o["left_out"].size(), 1u);
  // Typographic marks that code page 437 lacks are read as the plain ones
  // (they would otherwise become "?" and end the sentence inside "L’avi").
  const command_result curly =
      analyse({"--text", "--format=json", "L\u2019avi dorm\u2026 Joan dorm."});
  const std::vector<std::string> objects = lines_of(curly.out);
  ASSERT_EQ(objects.size(), 2u) << curly.out;
  EXPECT_EQ(json::parse(objects[0])["sentence"], "l'avi dorm");
  EXPECT_EQ(json::parse(objects[0])["text"], "L'avi dorm...");
  EXPECT_EQ(json::parse(objects[1])["sentence"], "Joan dorm");
}

// A paragraph on one line of far more than 64 KiB is many sentences: with
// --text the bound is on each of them, not on the line. The sentences are
// those of the same text given line by line, with their own marks and
// positions; one sentence longer than the bound is refused alone.
TEST(RunningText, AParagraphOnOneLongLineGivesEverySentence) {
  shipped_folder here;
  const std::vector<std::string> sentences = {"El meu avi agafa el seu abric.",
                                              "La noia (que viu a Barcelona) menja una poma!",
                                              "Joan, el gat menja.",
                                              "Viu a Girona?",
                                              "L\u2019avi dorm\u2026",
                                              "Menja 3.5 pomes?!"};
  std::string line, by_lines;
  for (int k = 0; line.size() < 200000; ++k) {
    const std::string& s = sentences[static_cast<std::size_t>(k) % sentences.size()];
    line += s + (k % 3 == 0 ? "  " : " ");
    by_lines += s + "\n";
  }
  const command_result one_line = analyse({"--text", "--format", "json"}, line + "\n");
  const command_result lines = analyse({"--text", "--format", "json"}, by_lines);
  EXPECT_EQ(one_line.err, "");
  EXPECT_EQ(one_line.status, lines.status);
  EXPECT_GT(lines_of(lines.out).size(), 6000u);
  EXPECT_EQ(one_line.out, lines.out);

  // The issue's paragraph, in text.
  std::string paragraph;
  for (int k = 0; k < 3000; ++k) paragraph += "El meu avi agafa el seu abric. ";
  const command_result trees = analyse({"--text", "--format", "brackets"}, paragraph + "\n");
  EXPECT_EQ(trees.status, 0);
  const std::string tree =
      "[S [SN [MODIF el] [MODIF meu] [NUCL avi]] [SV [VERB agafa] [COMPL [MODIF el] [MODIF seu] "
      "[NUCL abric]]]]\n";
  std::size_t count = 0;
  for (std::size_t at = trees.out.find(tree); at != std::string::npos;
       at = trees.out.find(tree, at + 1))
    ++count;
  EXPECT_EQ(count, 3000u);

  // One sentence of 80,000 bytes among others.
  std::string words;
  for (int k = 0; k < 20000; ++k) words += "avi ";
  const command_result too_long =
      analyse({"--text", "--format", "brackets"}, "Joan dorm. " + words + "dorm. Joan dorm.\n");
  const std::string joan = "Joan : nom propi\ndorm : verb\n[S [SN [NUCL Joan]] [SV [VERB dorm]]]\n";
  EXPECT_EQ(too_long.out,
            joan + "\nsentence too long: more than 65536 bytes (at most 1000 words)\n\n" + joan);
  EXPECT_EQ(too_long.status, 1);
}

}  // namespace
}  // namespace zv
