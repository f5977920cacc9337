// From the search's tree of a grammar file to the general layout: helpers
// (rules without a label) leave no node, leaf labels and colours reach the
// drawing, and a whole sentence is drawn cell by cell.
#include "analysis/general_adapter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/grammar_search.h"
#include "support/analysis_fixtures.h"
#include "grid/open_canvas.h"

namespace zv {
namespace {

// Small enough to trace by hand, yet with each kind of helper: dets calls itself and has an empty
// alternative, so it takes zero or more articles; complement may be a noun phrase, a prepositional
// phrase or nothing; nucli has a label of blanks alone, which must count as no label. A leaf label
// follows its item after a colon, and prep shows a rule whose own label serves for its word.
const char* const small_grammar = R"(
rule frase label " O " colour 0x4E
  = sn sv
rule sn label "SN" colour 0x4F
  = dets <sust>:"N"
rule dets label "" colour 0x21
  = <art>:"Det" dets
  |
rule sv label "SV" colour 0x4F
  = nucli complement
rule nucli label "   "
  = "no":"Neg" <verb>:"V"
  | <verb>:"V"
rule complement label ""
  = sn
  | sp
  |
rule sp label "SP" colour 0x5E
  = prep sn
rule prep label "P" colour 0x21
  = <prepos>
)";

// Keeps the grammar beside the tree found with it, so both last as long as the caller needs them.
// The tree is empty if the line has no parse.
struct parsed {
  grammar g;
  std::optional<grammar_tree> tree;
};

// Reads the grammar and builds the lexicon anew for each call. A line without a parse is not
// reported here, so callers check tree before using it.
parsed parse(const std::string& line) {
  std::vector<grammar_error> errors;
  auto g = read_grammar(small_grammar, "small", errors);
  EXPECT_TRUE(errors.empty());
  const lexicon lex = testing::make_lexicon({{"el", "art"},
                                             {"la", "art"},
                                             {"nen", "sust"},
                                             {"casa", "sust"},
                                             {"poma", "sust"},
                                             {"no", "adv"},
                                             {"menja", "verb"},
                                             {"va", "verb"},
                                             {"a", "prepos"}});
  // No conversion to code page 437 is needed, the words being plain ASCII.
  const word_split s = split_words(line);
  parsed p{*g, std::nullopt};
  p.tree = first_grammar_parse(p.g, lex, s.words, s.columns);
  return p;
}

// In "nen no va" dets matches nothing and leaves no trace in SN, while nucli disappears and hands
// Neg and V straight to SV.
TEST(GeneralAdapter, HelpersLeaveNoNodeAndLabelsLoseTheirBlanks) {
  const struct {
    const char* line;
    const char* brackets;
  } table[] = {
      {"el nen menja la poma", "[O [SN [Det el] [N nen]] [SV [V menja] [SN [Det la] [N poma]]]]"},
      {"nen no va", "[O [SN [N nen]] [SV [Neg no] [V va]]]"},
      {"el nen va a la casa",
       "[O [SN [Det el] [N nen]] [SV [V va] [SP [P a] [SN [Det la] [N casa]]]]]"},
  };
  for (const auto& t : table) {
    const parsed p = parse(t.line);
    ASSERT_TRUE(p.tree.has_value()) << t.line;
    EXPECT_EQ(general_brackets(general_tree_of(*p.tree)), t.brackets);
  }
}

TEST(GeneralAdapter, ColoursAndLeafLabelsReachTheDrawing) {
  const parsed p = parse("nen no va");
  ASSERT_TRUE(p.tree.has_value());
  const general_node n = general_tree_of(*p.tree);
  EXPECT_EQ(n.label, "O");
  EXPECT_EQ(n.attribute, 0x4E);
  // The sizes are asserted before the children are indexed, here and for SV below.
  ASSERT_EQ(n.children.size(), 2u);
  EXPECT_EQ(n.children[0].attribute, 0x4F);
  ASSERT_EQ(n.children[1].children.size(), 2u);
  // Reached as a direct child of SV just because nucli was spliced out.
  const general_node& neg = n.children[1].children[0];
  EXPECT_TRUE(neg.is_word);
  EXPECT_EQ(neg.label, "Neg");
  // The nucli rule states no colour, and the leaf still comes out in 0x21.
  EXPECT_EQ(neg.attribute, 0x21);
  EXPECT_EQ(neg.word, "no");
}

// The sentence, passed as the root label, takes the place of the O that the tree carries at its
// root.
TEST(GeneralAdapter, ASentenceDrawnWhole) {
  const parsed p = parse("el nen va a la casa");
  ASSERT_TRUE(p.tree.has_value());
  open_canvas canvas;
  const drawn_node drawn =
      draw_general_tree(canvas, general_tree_of(*p.tree), " el nen va a la casa ");
  int left = 0;
  const grid_canvas g = canvas.grid(left);
  std::vector<std::string> rows;
  for (int r = 0; r < g.rows(); ++r) {
    std::string row;
    for (int c = 0; c < g.columns(); ++c) row += static_cast<char>(g.at(r, c).character);
    // On a blank row find_last_not_of returns npos, and npos + 1 wraps to 0, so the whole row is
    // erased as it should be.
    row.erase(row.find_last_not_of(' ') + 1);
    rows.push_back(row);
  }
  // Each parent stands midway between its first and last child: SN at column 6 and SV at 16 put
  // the sentence at 11. With its blanks it has 21 characters, so it starts at 11 - 10 = 1 and its
  // first letter is at column 2.
  const std::vector<std::string> expected = {
      "  el nen va a la casa",
      "           |",
      "      +----+----+",
      "      |         |",
      "      SN        SV",
      "      |         |",
      "    +-+--+   +--+---+",
      "    |    |   |      |",
      "   Det   N   V      SP",
      "  ----- --- ---     |",
      "   el   nen va   +--+---+",
      "                 |      |",
      "                 P      SN",
      "                ---     |",
      "                 a    +-+--+",
      "                      |    |",
      "                     Det   N",
      "                    ----- ---",
      "                     la   casa",
  };

  EXPECT_EQ(rows, expected);
  // The tree returned gives the label without the blanks that were drawn around it.
  EXPECT_EQ(drawn.label, "el nen va a la casa");
  EXPECT_EQ(g.at(0, 2).attribute, 0x70) << "the sentence as the root, as today";
  EXPECT_EQ(g.at(4, 7).attribute, 0x4F) << "SN in its rule's colour";
  EXPECT_EQ(g.at(12, 17).attribute, 0x21) << "P in its colour";
}

}  // namespace
}  // namespace zv
