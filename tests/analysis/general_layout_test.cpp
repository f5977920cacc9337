// The general layout of any grammar's trees, cell by cell: every tree of the
// table is drawn on an open canvas and compared row by row with its
// picture, characters and attributes, and with its labelled tree.
#include "analysis/general_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "support/analysis_fixtures.h"
#include "grid/open_canvas.h"

namespace zv {
namespace {

constexpr uint8_t red = 0x4F, magenta = 0x5E, green = 0x21;

// A word with no label of its own, which the layout places without dashes above it.
general_node w(std::string word) { return general_word(std::move(word)); }
// Built as a phrase around one bare word, not as a labelled word; the layout must make a single
// leaf of it. random_tree uses both forms.
general_node leaf(std::string label, std::string word) {
  return general_phrase(std::move(label), green, {w(std::move(word))});
}
general_node phrase(std::string label, std::vector<general_node> children) {
  return general_phrase(std::move(label), red, std::move(children));
}

// The characters of each row, trailing blanks dropped, and below them the
// attribute of every cell as a letter: "w" 0x70 (root and words), "g"
// 0x21, "r" 0x4F, "m" 0x5E, "." 0x07, "?" any other.
struct picture {
  std::vector<std::string> characters;
  // Trailing '.' are dropped, so a row that holds just connecting lines in 0x07 is an empty
  // string.
  std::vector<std::string> attributes;
};

// The two halves differ in width on purpose: the blanks around a label carry its attribute, so "
// plou " shows four letters in characters but six w in attributes.
picture picture_of(const grid_canvas& g) {
  const std::map<uint8_t, char> letters = {
      {0x70, 'w'}, {green, 'g'}, {red, 'r'}, {magenta, 'm'}, {0x07, '.'}};
  picture p;
  for (int row = 0; row < g.rows(); ++row) {
    std::string chars, attrs;
    for (int column = 0; column < g.columns(); ++column) {
      chars += static_cast<char>(g.at(row, column).character);
      // An attribute missing from the map becomes '?' and so cannot pass for one of the known
      // ones.
      const auto it = letters.find(g.at(row, column).attribute);
      attrs += it == letters.end() ? '?' : it->second;
    }
    const auto end = chars.find_last_not_of(' ');
    // A row of blanks has no last character to keep, hence the separate case for npos.
    chars.resize(end == std::string::npos ? 0 : end + 1);
    const auto attr_end = attrs.find_last_not_of('.');
    attrs.resize(attr_end == std::string::npos ? 0 : attr_end + 1);
    p.characters.push_back(chars);
    p.attributes.push_back(attrs);
  }
  return p;
}

// One string with a line per row makes a mismatch readable as a picture; the bar marks where
// column 0 begins, so leading blanks can be counted.
std::string joined(const std::vector<std::string>& rows) {
  std::string out;
  for (const std::string& r : rows) out += "|" + r + "\n";
  return out;
}

// Writes a node as [label@row,column ...], with the word for a leaf and the children for any other
// node: "[SV@4,3 [V@6,3 plou]]". A bare word has an empty label and gives "[@6,1 a]".
std::string labelled(const drawn_node& n) {
  std::string out = "[" + n.label + "@" + std::to_string(n.row) + "," + std::to_string(n.column);
  if (n.leaf) return out + " " + n.word + "]";
  for (const drawn_node& c : n.children) out += " " + labelled(c);
  return out + "]";
}

// One tree with everything expected of it. Both tests of the suite use the tree and root_label;
// the expected picture is for the first of them.
struct layout_case {
  const char* name;
  general_node tree;
  // Drawn in place of the root's own label, blanks included, in attribute 0x70. When it is empty
  // the root keeps its label and colour, as SN does in LongWords.
  std::string root_label;
  std::vector<std::string> characters;
  std::vector<std::string> attributes;  // empty: not checked
  std::string drawn;                    // empty: not checked
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of layout_case.
// Without it a failing parameter would be printed as raw bytes.
void PrintTo(const layout_case& c, std::ostream* os) { *os << c.name; }

// Two tests share this fixture, so each case is drawn once on the open canvas and once on the
// clipped screen.
class GeneralLayout : public ::testing::TestWithParam<layout_case> {};

// Draws on a canvas without edges and then checks four results of the same call: the characters,
// the attributes, the positions in the returned tree, and the size, which must agree with the
// extent worked out separately.
TEST_P(GeneralLayout, DrawsTheTreeCellByCell) {
  const layout_case& c = GetParam();
  open_canvas canvas;
  const drawn_node drawn = draw_general_tree(canvas, c.tree, c.root_label);
  // Filled in by canvas.grid with the leftmost column drawn. It has to be 0 for the columns of the
  // grid to be those of the labelled tree.
  int left = 0;
  const grid_canvas g = canvas.grid(left);
  EXPECT_EQ(left, 0) << "nothing is drawn left of column 0";
  const picture p = picture_of(g);
  // With ZV_PRINT_PICTURES set, prints what was really drawn as quoted rows in the order of the
  // layout_case fields, ready to be pasted into a new case once it has been looked over. The
  // checks below run all the same.
  if (std::getenv("ZV_PRINT_PICTURES") != nullptr) {
    std::string out = "{";
    for (const auto& r : p.characters) out += "\"" + r + "\",\n";
    out += "},\n{";
    for (const auto& r : p.attributes) out += "\"" + r + "\",\n";
    out += "},\n\"" + labelled(drawn) + "\"\n";
    std::fputs(out.c_str(), stdout);
  }
  EXPECT_EQ(joined(p.characters), joined(c.characters));
  // An empty list means that nothing was stated, not that no attributes are expected.
  if (!c.attributes.empty()) {
    EXPECT_EQ(joined(p.attributes), joined(c.attributes));
  }
  if (!c.drawn.empty()) {
    EXPECT_EQ(labelled(drawn), c.drawn);
  }
  // The extent is computed from the tree and the root label without a canvas, so this keeps its
  // arithmetic in step with the drawing: a change to spacing in one has to reach the other.
  const general_extent e = general_tree_extent(c.tree, c.root_label);
  EXPECT_EQ(e.rows, g.rows());
  EXPECT_EQ(e.columns, g.columns());
}

// In these pictures a parent with several drawn children stands midway between the first and the
// last, rounded down: in ManyChildren, 12 and 27 put the root at 19. Children lie 4 rows below
// their parent, but a lone leaf just 2, as V under SV in OneChild. The word of a labelled leaf is
// 2 rows under its label. A bare word beside a phrase goes to the phrase's word level, row 6 in
// the last case, and an empty phrase takes no room. Label and word widths both push neighbours
// apart, as LongWords shows.
std::vector<layout_case> cases() {
  return {
      layout_case{"OneChild",
                  phrase("O", {phrase("SV", {leaf("V", "plou")})}),
                  " plou ",
                  {
                      "  plou",
                      "   |",
                      "   |",
                      "   |",
                      "   SV",
                      "   |",
                      "   V",
                      "  ---",
                      "  plou",
                  },
                  {
                      ".wwwwww",
                      "",
                      "",
                      "",
                      "..rrrr",
                      "",
                      "..ggg",
                      "",
                      "..wwww",
                  },
                  "[plou@0,3 [SV@4,3 [V@6,3 plou]]]"},
      layout_case{"ManyChildren",
                  phrase("O", {phrase("SN", {leaf("Det", "la"), leaf("Adj", "petita"),
                                             leaf("N", "nena"), leaf("Adj", "rossa")}),
                               phrase("SV", {leaf("V", "balla")})}),
                  " la petita nena rossa balla ",
                  {
                      "       la petita nena rossa balla",
                      "                   |",
                      "            +------+-------+",
                      "            |              |",
                      "            SN             SV",
                      "            |              |",
                      "   +-----+--+--------+     V",
                      "   |     |     |     |    ---",
                      "  Det   Adj    N    Adj  balla",
                      " ----- -----  ---  -----",
                      "  la   petita nena rossa",
                  },
                  {
                      "......wwwwwwwwwwwwwwwwwwwwwwwwwwww",
                      "",
                      "",
                      "",
                      "...........rrrr...........rrrr",
                      "",
                      "..........................ggg",
                      "",
                      ".ggggg.ggggg..ggg..ggggg.wwwww",
                      "",
                      "..ww...wwwwww.wwww.wwwww",
                  },
                  "[la petita nena rossa balla@0,19 [SN@4,12 [Det@8,3 la] [Adj@8,9 petita] [N@8,15 "
                  "nena] [Adj@8,21 rossa]] [SV@4,27 [V@6,27 balla]]]"},
      layout_case{
          "Deep",
          phrase("O",
                 {phrase("SN",
                         {leaf("N", "casa"),
                          phrase("SP",
                                 {leaf("P", "de"),
                                  phrase("SN",
                                         {leaf("N", "pedra"),
                                          phrase("SP", {leaf("P", "de"),
                                                        phrase("SN", {leaf("N", "riu")})})})})})}),
          " casa de pedra de riu ",
          {
              "  casa de pedra de riu",
              "           |",
              "           |",
              "           |",
              "           SN",
              "           |",
              "       +---+----+",
              "       |        |",
              "       N        SP",
              "      ---       |",
              "      casa  +---+---+",
              "            |       |",
              "            P       SN",
              "           ---      |",
              "           de    +--+---+",
              "                 |      |",
              "                 N      SP",
              "                ---     |",
              "               pedra  +-+-+",
              "                      |   |",
              "                      P   SN",
              "                     ---  |",
              "                     de   N",
              "                         ---",
              "                         riu",
          },
          {
              ".wwwwwwwwwwwwwwwwwwwwww",
              "",
              "",
              "",
              "..........rrrr",
              "",
              "",
              "",
              "......ggg......rrrr",
              "",
              "......wwww",
              "",
              "...........ggg.....rrrr",
              "",
              "...........ww",
              "",
              "................ggg....rrrr",
              "",
              "...............wwwww",
              "",
              ".....................ggg.rrrr",
              "",
              ".....................ww..ggg",
              "",
              ".........................www",
          },
          "[casa de pedra de riu@0,11 [SN@4,11 [N@8,7 casa] [SP@8,16 [P@12,12 de] [SN@12,20 "
          "[N@16,17 pedra] [SP@16,24 [P@20,22 de] [SN@20,26 [N@22,26 riu]]]]]]]"},
      layout_case{"LongWords",
                  phrase("SN", {leaf("N", "anticonstitucionalment"), leaf("A", "x")}),
                  "",
                  {
                      "                  SN",
                      "                  |",
                      "           +------+------+",
                      "           |             |",
                      "           N             A",
                      "          ---           ---",
                      " anticonstitucionalment  x",
                  },
                  {
                      ".................rrrr",
                      "",
                      "",
                      "",
                      "..........ggg...........ggg",
                      "",
                      ".wwwwwwwwwwwwwwwwwwwwww..w",
                  },
                  "[SN@0,18 [N@4,11 anticonstitucionalment] [A@4,25 x]]"},
      layout_case{"LabelLongerThanItsSubtree",
                  phrase("ORACIO_SUBORDINADA", {leaf("V", "ve"), leaf("Adv", "ja")}),
                  "",
                  {
                      "  ORACIO_SUBORDINADA",
                      "          |",
                      "        +-+--+",
                      "        |    |",
                      "        V   Adv",
                      "       --- -----",
                      "       ve   ja",
                  },
                  {
                      ".rrrrrrrrrrrrrrrrrrrr",
                      "",
                      "",
                      "",
                      ".......ggg.ggggg",
                      "",
                      ".......ww...ww",
                  },
                  "[ORACIO_SUBORDINADA@0,10 [V@4,8 ve] [Adv@4,13 ja]]"},
      layout_case{
          "WiderThanTheScreen",
          phrase("O", {phrase("SN", {leaf("Det", "les"), leaf("N", "muntanyes"),
                                     leaf("Adj", "altissimes")}),
                       phrase("SV", {leaf("V", "amaguen"),
                                     phrase("SN", {leaf("Det", "uns"), leaf("N", "llacs"),
                                                   leaf("Adj", "transparents")}),
                                     phrase("SAdv", {leaf("Adv", "encara"), leaf("Adv", "avui"),
                                                     leaf("Adv", "mateix")})})}),
          " les muntanyes altissimes amaguen uns llacs transparents encara avui mateix ",
          {
              "  les muntanyes altissimes amaguen uns llacs transparents encara avui mateix",
              "                                      |",
              "                   +------------------+------------------+",
              "                   |                                     |",
              "                   SN                                    SV",
              "                   |                                     |",
              "          +-------++--------+         +-------------+----+------------------+",
              "          |       |         |         |             |                       |",
              "         Det      N        Adj        V             SN                     SAdv",
              "        -----    ---      -----      ---            |                       |",
              "         les  muntanyes altissimes amaguen   +-----++-------+         "
              "+-----+------+",
              "                                             |     |        |         |      |     "
              "|",
              "                                            Det    N       Adj       Adv    Adv   "
              "Adv",
              "                                           -----  ---     -----     -----  ----- "
              "-----",
              "                                            uns  llacs transparents encara avui  "
              "mateix",
          },
          {
              ".wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
              "",
              "",
              "",
              "..................rrrr..................................rrrr",
              "",
              "",
              "",
              "........ggggg....ggg......ggggg......ggg...........rrrr...................rrrrrr",
              "",
              ".........www..wwwwwwwww.wwwwwwwwww.wwwwwww",
              "",
              "...........................................ggggg..ggg.....ggggg.....ggggg..ggggg."
              "ggggg",
              "",
              "............................................www..wwwww.wwwwwwwwwwww.wwwwww.wwww.."
              "wwwwww",
          },
          "[les muntanyes altissimes amaguen uns llacs transparents encara avui mateix@0,38 "
          "[SN@4,19 [Det@8,10 les] [N@8,18 muntanyes] [Adj@8,28 altissimes]] [SV@4,57 [V@8,38 "
          "amaguen] [SN@8,52 [Det@12,45 uns] [N@12,51 llacs] [Adj@12,60 transparents]] [SAdv@8,76 "
          "[Adv@12,70 encara] [Adv@12,77 avui] [Adv@12,83 mateix]]]]"},
      layout_case{
          "WordsAloneMakeOneLeaf",
          phrase("SP", {phrase("P", {w("per"), w("a")}),
                        phrase("SN", {phrase("Det", {w("l"), w("'")}), leaf("N", "escola")})}),
          "",
          {
              "       SP",
              "       |",
              "   +---+----+",
              "   |        |",
              "   P        SN",
              "  ---       |",
              " per a   +--+--+",
              "         |     |",
              "        Det    N",
              "       -----  ---",
              "        l'   escola",
          },
          {
              "......rrrr",
              "",
              "",
              "",
              "..rrr......rrrr",
              "",
              ".wwwww",
              "",
              ".......rrrrr..ggg",
              "",
              "........ww...wwwwww",
          },
          "[SP@0,7 [P@4,3 per a] [SN@4,12 [Det@8,9 l'] [N@8,15 escola]]]"},
      layout_case{"BareWordsAndEmptyNodes",
                  phrase("SP", {w("a"), phrase("SN", {}), phrase("SN", {leaf("N", "casa")})}),
                  "",
                  {
                      "  SP",
                      "  |",
                      " ++-+",
                      " |  |",
                      " |  SN",
                      " |  |",
                      " a  N",
                      "   ---",
                      "   casa",
                  },
                  {
                      ".rrrr",
                      "",
                      "",
                      "",
                      "...rrrr",
                      "",
                      ".w.ggg",
                      "",
                      "...wwww",
                  },
                  "[SP@0,2 [@6,1 a] [SN@4,4 [N@6,4 casa]]]"},
  };
}

// On the screen's window the same drawing is cut at the drawing area's
// edge: every cell inside it as on the open canvas, nothing outside.
TEST_P(GeneralLayout, OnTheScreenIsTheWholeDrawingClipped) {
  // The picture from the open canvas serves as the reference, so this test needs no expected text
  // of its own and also covers cases that state no attributes. WiderThanTheScreen is the one that
  // really loses cells at the right edge.
  const layout_case& c = GetParam();
  open_canvas whole;
  draw_general_tree(whole, c.tree, c.root_label);
  int left = 0;
  const grid_canvas all = whole.grid(left);
  grid_canvas screen = testing::analysis_canvas();
  // Drawn straight onto the limited canvas, so the clipping under test is that of the drawing
  // itself.
  const drawn_node on_screen = draw_general_tree(screen, c.tree, c.root_label);
  // Starts as an untouched screen, so the cells beyond a small drawing must stay as they were.
  grid_canvas expected = testing::analysis_canvas();
  // The area has rows 0 to 22 and columns 0 to 75; the minimum keeps the copy inside drawings
  // smaller than that. Whole cells are copied, attribute and character together.
  for (int row = 0; row < std::min(all.rows(), 23); ++row)
    for (int column = 0; column < std::min(all.columns(), 76); ++column)
      expected.at(row, column) = all.at(row, column);
  EXPECT_TRUE(testing::same_cells(screen, expected)) << testing::compare_dump(screen, expected);
  open_canvas again;
  // Positions are compared even for nodes that fell outside the screen: clipping may drop their
  // cells but must not move or remove them in the returned tree.
  EXPECT_EQ(labelled(on_screen), labelled(draw_general_tree(again, c.tree, c.root_label)))
      << "the labelled tree does not depend on the canvas";
}

// The case names become test names, so each must be unique and free of blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(Trees, GeneralLayout, ::testing::ValuesIn(cases()),
                         [](const auto& p) { return std::string(p.param.name); });

// Four rules of the bracket text: the usual nesting; a bare word written without brackets and an
// empty phrase left out; brackets and backslashes within a word escaped by a backslash, so they
// cannot be taken for structure; and code page 437 turned into UTF-8.
TEST(GeneralBrackets, LabelsWordsAndNoEmptyNodes) {
  // The literals with c cedilla are cut after the escape because a hexadecimal escape takes every
  // hex digit that follows: the a of "ami" would otherwise become part of it.
  const struct {
    general_node tree;
    std::string brackets;
  } table[] = {
      {phrase("O", {phrase("SN", {leaf("Det", "la"), leaf("N", "nena")}),
                    phrase("SV", {leaf("V", "balla")})}),
       "[O [SN [Det la] [N nena]] [SV [V balla]]]"},
      {phrase("SP", {w("a"), phrase("SN", {}), phrase("SN", {leaf("N", "casa")})}),
       "[SP a [SN [N casa]]]"},
      {phrase("SN", {general_word("N", green, "a[b]\\c")}), "[SN [N a\\[b\\]\\\\c]]"},
      {phrase("SN", {leaf("N",
                          "\x87"
                          "ami")}),
       "[SN [N \xc3\xa7"
       "ami]]"},  // cp437 0x87: c cedilla
  };
  for (const auto& t : table) EXPECT_EQ(general_brackets(t.tree), t.brackets);
}

// Random trees: every label and word is found whole where its labelled
// node says, so no text of one subtree was drawn over another's, and the
// drawing starts at column 0 and fits its extent.
general_node random_tree(std::mt19937& rng, int depth) {
  // Very short and very long texts are mixed so that sometimes the label and sometimes the words
  // decide the width of a subtree.
  static const std::vector<std::string> labels = {"O", "SN", "SV", "SP", "SAdj", "ORACIO_LLARGA"};
  static const std::vector<std::string> words = {"a",  "l'",     "nena", "anticonstitucional",
                                                 "hi", "menjat", "x"};
  // Each call advances rng, so adding or moving one changes all the trees that come after it.
  const auto pick = [&](const std::vector<std::string>& from) {
    return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(rng)];
  };
  // Kinds 0 to 2 are a bare word, a labelled word and a phrase around one word; 3 to 5 all give a
  // phrase with children, so half of the draws above depth 0 branch further.
  const int kind = std::uniform_int_distribution<int>(0, depth <= 0 ? 2 : 5)(rng);
  if (kind == 0) return w(pick(words));
  if (kind == 1) return general_word(pick(labels), green, pick(words));
  if (kind == 2) return leaf(pick(labels), pick(words));
  std::vector<general_node> children;
  // Zero is included, which produces the empty phrases that the layout has to pass over.
  const int n = std::uniform_int_distribution<int>(0, 4)(rng);
  for (int k = 0; k < n; ++k) children.push_back(random_tree(rng, depth - 1));
  return phrase(pick(labels), std::move(children));
}

// Reads length cells of a row. A cell outside the grid gives a NUL, which is in no label or word,
// so a text that runs over the edge shows up as a mismatch instead of an access out of range.
std::string text_at(const grid_canvas& g, int row, int column, std::size_t length) {
  std::string out;
  for (int c = column; c < column + static_cast<int>(length); ++c)
    out += row < g.rows() && c >= 0 && c < g.columns() ? static_cast<char>(g.at(row, c).character)
                                                       : '\0';
  return out;
}

// Walks the returned tree and looks up each text in the grid at the place worked out from the
// node's row and column. If a later subtree had been drawn over a text, the cells read back would
// differ. The root's text is passed in with its blanks, since it may be the sentence and not the
// label of the node.
void expect_texts_in_place(const grid_canvas& g, const drawn_node& n, bool root,
                           const std::string& root_label) {
  // Other labels are drawn with a blank on each side, and an empty one stays empty instead of
  // becoming two blanks.
  const std::string label = root ? root_label : n.label.empty() ? "" : " " + n.label + " ";
  // The same two centrings as put_centred and put_centred_left: 4 characters on column 13 start at
  // 11 when left is set and at 12 when not, while an odd length gives the same start for both.
  const auto start = [](int column, std::size_t length, bool left) {
    return column - static_cast<int>(left ? length / 2 : (length - 1) / 2);
  };
  // In a labelled leaf the shorter text leans left, with the label measured with its blanks. " Det
  // " over "la" on column 3: the label starts at 3 - 2 = 1 and the word at 3 - 1 = 2. When both
  // are equally long neither leans.
  if (n.leaf && !n.label.empty()) {
    const bool word_longer = n.word.size() > label.size();
    EXPECT_EQ(text_at(g, n.row, start(n.column, label.size(), word_longer), label.size()), label);
    const bool word_left = n.word.size() < label.size();
    // Two rows down, as the dashes lie between label and word.
    EXPECT_EQ(text_at(g, n.row + 2, start(n.column, n.word.size(), word_left), n.word.size()),
              n.word);
  } else if (n.leaf) {
    // A bare word has no label row, so the node's row is that of the word itself.
    EXPECT_EQ(text_at(g, n.row, start(n.column, n.word.size(), false), n.word.size()), n.word);
  } else {
    EXPECT_EQ(text_at(g, n.row, start(n.column, label.size(), false), label.size()), label);
  }
  // The children are never the root, so they use their own labels and root_label is merely handed
  // on.
  for (const drawn_node& c : n.children) expect_texts_in_place(g, c, false, root_label);
}

// Goes beyond the hand-drawn cases with 300 trees up to four phrases deep, checking rules that
// hold for any tree instead of a fixed picture.
TEST(GeneralLayoutProperty, RandomTreesKeepEveryTextWhole) {
  // A fixed seed repeats the same trees from run to run with one build. Another standard library
  // may draw different ones, so a failure is reported with its tree and not just its round.
  std::mt19937 rng(19);
  for (int round = 0; round < 300; ++round) {
    const general_node tree = random_tree(rng, 4);
    // Even rounds draw a sentence over the root, odd rounds the root's own label.
    const std::string root_label = round % 2 == 0 ? " la frase " : "";
    open_canvas canvas;
    const drawn_node drawn = draw_general_tree(canvas, tree, root_label);
    int left = 0;
    const grid_canvas g = canvas.grid(left);
    // Fatal, because with another left column the grid's columns would no longer be those of the
    // nodes and each text check below would fail for that reason alone.
    ASSERT_EQ(left, 0) << general_brackets(tree);
    const general_extent e = general_tree_extent(tree, root_label);
    EXPECT_EQ(e.rows, g.rows()) << general_brackets(tree);
    EXPECT_EQ(e.columns, g.columns()) << general_brackets(tree);
    // The root's text is rebuilt as it was drawn: the given sentence as it is, or the label with a
    // blank on each side.
    expect_texts_in_place(g, drawn, true,
                          root_label.empty() ? " " + drawn.label + " " : root_label);
    // The checks inside the walk do not say which tree they belong to, so the tree is added here,
    // and the first bad one ends the test before further rounds bury it in messages.
    if (::testing::Test::HasFailure()) {
      ADD_FAILURE() << "tree " << general_brackets(tree);
      return;
    }
  }
}

}  // namespace
}  // namespace zv
