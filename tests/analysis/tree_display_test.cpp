// The display's examples, cell by cell, through the whole analysis of a
// sentence (split, parse, draw) on a grid of window 1's text area.
#include "analysis/tree_display.h"

#include <gtest/gtest.h>

#include "analysis/grammar.h"
#include "analysis/sentence_search.h"
#include "support/analysis_fixtures.h"

namespace zv {
namespace {

using testing::expected_screen;
using testing::make_lexicon;

// Each word has exactly one class, so no word can change its role from one parse to another.
// SubjectOfOneWordThatIsNotNominal depends on "meu" being an adjective and nothing else.
lexicon example_lexicon() {
  return make_lexicon({{"el", "art"},
                       {"meu", "adj"},
                       {"seu", "adj"},
                       {"avi", "sust"},
                       {"abric", "sust"},
                       {"agafa", "verb"}});
}

// Keeps the canvas beside the outcome because the rows and columns stored in the drawn nodes are
// positions on that same canvas. Every value starts with a new canvas, so drawings of different
// sentences never mix.
struct analysed {
  grid_canvas screen = testing::analysis_canvas();
  analysis_outcome outcome;
};

// Splits the line, then parses and draws it in one call. The line padded with one blank on each
// side is the root's label, so the expected label texts are two characters longer than the
// sentence. The limit on failed drawings is left at its default.
analysed analyse(const lexicon& lex, const std::string& line) {
  analysed a;
  const word_split s = split_words(line);
  a.outcome = analyse_words(a.screen, lex, s.words, s.columns, " " + line + " ");
  return a;
}

// Writes a drawn subtree in one string by recursion: a leaf becomes its label and word, an inner
// node its label followed by its children from left to right. Rows, columns and attributes are
// left out, so tests check those separately.
std::string labelled(const drawn_node& n) {
  if (n.leaf) return "[" + n.label + " " + n.word + "]";
  std::string out = "[" + n.label;
  for (const drawn_node& c : n.children) out += " " + labelled(c);
  return out + "]";
}

// A macro keeps the test's own line in the failure report, which a helper function would lose. It
// names both arguments twice, the second time for the dump of a failed comparison, so pass plain
// variables rather than calls with side effects.
#define EXPECT_SCREEN(got, want) \
  EXPECT_TRUE(testing::same_cells(got, (want).grid())) << testing::compare_dump(got, (want).grid())

// Word columns are 5, 13, 21, 30, 38, 46 and 55, and a parent stands at the truncated mean of its
// children. The subject is at (5 + 13 + 21) / 3 = 13, the object at (38 + 46 + 55) / 3 = 46, the
// verb phrase at (30 + 46) / 2 = 38 and the root at (13 + 38) / 2 = 25.
TEST(TreeDisplay, WorkedExampleCellByCell) {
  const analysed a = analyse(example_lexicon(), "el meu avi agafa el seu abric");
  ASSERT_TRUE(a.outcome.recognised);
  expected_screen e;
  // A label starts (length - 1) / 2 cells left of its column: this one has 31 characters, so 25 -
  // 15 = 10. The attribute's high digit is the background and the low digit the text colour, here
  // black on light grey.
  e.text(0, 10, " el meu avi agafa el seu abric ", 0x70);
  e.chars(1, {25}, '|');
  // The dashes stop beside each '+', which marks the parent's column as well as the children's. A
  // node with several branches uses three rows for its lines, so its children stand four rows
  // below it.
  e.run(2, 14, 24, '-').run(2, 26, 37, '-').chars(2, {13, 25, 38}, '+');
  e.chars(3, {13, 38}, '|');
  e.text(4, 12, " SN ", 0x4F).text(4, 37, " SV ", 0x4F);
  e.chars(5, {13, 38}, '|');
  e.run(6, 6, 12, '-').run(6, 14, 20, '-').run(6, 31, 37, '-').run(6, 39, 45, '-');
  e.chars(6, {5, 13, 21, 30, 38, 46}, '+');
  e.chars(7, {5, 13, 21, 30, 46}, '|');
  // Labels of even length lean right: " NUCL " has 6 characters and starts at 21 - 2 = 19, while "
  // MODIF " has 7 and starts at 5 - 3 = 2.
  e.text(8, 2, " MODIF ", 0x21).text(8, 10, " MODIF ", 0x21).text(8, 19, " NUCL ", 0x21);
  e.text(8, 28, " VERB ", 0x21).text(8, 43, " COMPL ", 0x4E);
  e.text(9, 2, "-------", 0x07).text(9, 10, "-------", 0x07).text(9, 19, "------", 0x07);
  e.text(9, 28, "------", 0x07).chars(9, {46}, '|');
  // Words are placed length / 2 cells left of the column, so unlike labels those of even length
  // lean left: "el" starts at 5 - 1 = 4.
  e.text(10, 4, "el", 0x70).text(10, 12, "meu", 0x70).text(10, 20, "avi", 0x70);
  e.text(10, 28, "agafa", 0x70);
  // The object is one level deeper than the verb beside it, so its branches start on row 10, where
  // the verb's leaf already ends with its word.
  e.run(10, 39, 45, '-').run(10, 47, 54, '-').chars(10, {38, 46, 55}, '+');
  e.chars(11, {38, 46, 55}, '|');
  e.text(12, 35, " MODIF ", 0x21).text(12, 43, " MODIF ", 0x21).text(12, 53, " NUCL ", 0x21);
  e.text(13, 35, "-------", 0x07).text(13, 43, "-------", 0x07).text(13, 53, "------", 0x07);
  e.text(14, 37, "el", 0x70).text(14, 45, "seu", 0x70).text(14, 53, "abric", 0x70);
  EXPECT_SCREEN(a.screen, e);
  // Zero here means that no earlier parse failed and left marks, so the whole canvas comes from
  // the recognised tree.
  EXPECT_EQ(a.outcome.undrawable_drawn, 0);
  ASSERT_TRUE(a.outcome.drawn.has_value());
  EXPECT_EQ(labelled(*a.outcome.drawn),
            "[el meu avi agafa el seu abric [SN [MODIF el] [MODIF meu] [NUCL avi]] [SV [VERB "
            "agafa] [COMPL [MODIF el] [MODIF seu] [NUCL abric]]]]");
  const drawn_node& sn = a.outcome.drawn->children.at(0);
  EXPECT_EQ(sn.row, 4);
  EXPECT_EQ(sn.column, 13);
  EXPECT_EQ(sn.attribute, 0x4F);
  EXPECT_EQ(sn.children.at(2).row, 8);  // the lone complement leaf on the children's row
  EXPECT_EQ(sn.children.at(2).column, 21);
}

// The callback returns true to stop after the first parse. Comparing that one with the full
// analysis works because this sentence has no failed drawings before its recognised tree, as the
// worked example checks; any such drawing would stay on the analysis canvas alone.
TEST(TreeDisplay, DrawTreeDrawsTheFirstParseAlike) {
  const lexicon lex = example_lexicon();
  const word_split s = split_words("el meu avi agafa el seu abric");
  const analysed a = analyse(lex, "el meu avi agafa el seu abric");
  parse_sentence(lex, s.words, s.columns, [&](const sentence& t) {
    grid_canvas g = testing::analysis_canvas();
    EXPECT_TRUE(draw_tree(g, lex, 4, 0, t, " el meu avi agafa el seu abric "));
    EXPECT_TRUE(testing::same_cells(g, a.screen));
    return true;
  });
}

TEST(TreeDisplay, EmptySubjectStandsAtColumnFour) {
  const analysed a = analyse(example_lexicon(), "agafa el seu abric");
  ASSERT_TRUE(a.outcome.recognised);
  // agafa 7, el 15, seu 23, abric 32: the object at (15 + 23 + 32) / 3 = 23,
  // the verb phrase at (7 + 23) / 2 = 15, the root at (4 + 15) / 2 = 9.
  expected_screen e;
  e.text(0, 0, " agafa el seu abric ", 0x70);
  // The empty subject still gets its branch: the root's line runs left to a '+' at column 4, with
  // a bar below it on row 3 and no label under that.
  e.chars(1, {9}, '|').run(2, 5, 8, '-').run(2, 10, 14, '-').chars(2, {4, 9, 15}, '+');
  e.chars(3, {4, 15}, '|');
  e.text(4, 14, " SV ", 0x4F);
  e.chars(5, {15}, '|').run(6, 8, 14, '-').run(6, 16, 22, '-').chars(6, {7, 15, 23}, '+');
  e.chars(7, {7, 23}, '|');
  e.text(8, 5, " VERB ", 0x21).text(9, 5, "------", 0x07).text(10, 5, "agafa", 0x70);
  e.text(8, 20, " COMPL ", 0x4E).chars(9, {23}, '|');
  e.run(10, 16, 22, '-').run(10, 24, 31, '-').chars(10, {15, 23, 32}, '+');
  e.chars(11, {15, 23, 32}, '|');
  e.text(12, 12, " MODIF ", 0x21).text(12, 20, " MODIF ", 0x21).text(12, 30, " NUCL ", 0x21);
  e.text(13, 12, "-------", 0x07).text(13, 20, "-------", 0x07).text(13, 30, "------", 0x07);
  e.text(14, 14, "el", 0x70).text(14, 22, "seu", 0x70).text(14, 30, "abric", 0x70);
  EXPECT_SCREEN(a.screen, e);
  // The empty subject contributes lines to the canvas but no node to the drawn tree, so the verb
  // phrase is child 0 here. Code that indexes the children must allow for this.
  EXPECT_EQ(a.outcome.drawn->children.size(), 1u);
}

// The mirror case of the empty subject: the phrase is at 13 and the missing part at 4, so the root
// is at (13 + 4) / 2 = 8 and its branch to the empty part now runs to the left of the subject.
TEST(TreeDisplay, EmptyVerbPartStandsAtColumnFour) {
  const analysed a = analyse(example_lexicon(), "el meu avi");
  ASSERT_TRUE(a.outcome.recognised);
  expected_screen e;
  e.text(0, 3, " el meu avi ", 0x70);
  e.chars(1, {8}, '|').run(2, 5, 7, '-').run(2, 9, 12, '-').chars(2, {4, 8, 13}, '+');
  e.chars(3, {4, 13}, '|');
  e.text(4, 12, " SN ", 0x4F).chars(5, {13}, '|');
  e.run(6, 6, 12, '-').run(6, 14, 20, '-').chars(6, {5, 13, 21}, '+');
  e.chars(7, {5, 13, 21}, '|');
  e.text(8, 2, " MODIF ", 0x21).text(8, 10, " MODIF ", 0x21).text(8, 19, " NUCL ", 0x21);
  e.text(9, 2, "-------", 0x07).text(9, 10, "-------", 0x07).text(9, 19, "------", 0x07);
  e.text(10, 4, "el", 0x70).text(10, 12, "meu", 0x70).text(10, 20, "avi", 0x70);
  EXPECT_SCREEN(a.screen, e);
}

TEST(TreeDisplay, SubjectOfOneWordThatIsNotNominal) {
  const analysed a = analyse(example_lexicon(), "meu agafa");
  ASSERT_TRUE(a.outcome.recognised);
  // meu 6, agafa 15; the root at (6 + 15) / 2 = 10.
  expected_screen e;
  e.text(0, 5, " meu agafa ", 0x70);
  e.chars(1, {10}, '|').run(2, 7, 9, '-').run(2, 11, 14, '-').chars(2, {6, 10, 15}, '+');
  e.chars(3, {6, 15}, '|');
  // A node with a single child has no branch row: one bar on row 5 joins them, and the leaf's
  // label is on row 6 instead of row 8.
  e.text(4, 5, " ? ", 0x4F).chars(5, {6}, '|');
  e.text(6, 4, " ??? ", 0x21).text(7, 4, "-----", 0x07).text(8, 5, "meu", 0x70);
  e.text(4, 14, " SV ", 0x4F).chars(5, {15}, '|');
  e.text(6, 13, " VERB ", 0x21).text(7, 13, "------", 0x07).text(8, 13, "agafa", 0x70);
  EXPECT_SCREEN(a.screen, e);
}

// Both parts are empty and both stand at column 4, so the root is at (4 + 4) / 2 = 4 too. Its two
// branches fall together into one bar, with no '+' or dashes on row 2.
TEST(TreeDisplay, LineOfBlanksIsTheEmptySentence) {
  const analysed a = analyse(example_lexicon(), "   ");
  ASSERT_TRUE(a.outcome.recognised);
  EXPECT_EQ(to_brackets(*a.outcome.tree), "sent(none,none)");
  expected_screen e;
  e.text(0, 2, "     ", 0x70);
  for (int r = 0; r < 4; ++r) e.chars(r, {4}, '|');
  // The label has to come after the loop, whose first pass puts a bar on row 0 in the label's
  // middle cell.
  e.text(0, 2, "     ", 0x70);
  EXPECT_SCREEN(a.screen, e);
}

// Node and leaf labels of single cases: the first drawable parse of each
// sentence, its labelled tree, and one of its labels on the screen.
struct label_case {
  // Becomes the last part of the test's name, so it must be unique among the cases and hold
  // nothing but letters, digits and underscores.
  const char* name;
  // Pairs of a word and its classes; several classes go in one string with blanks between them.
  std::vector<std::pair<std::string, std::string>> lexicon;
  const char* line;
  const char* labelled;  // the drawn tree without the root
  const char* label;     // a label of the drawing, blanks included ...
  uint8_t attribute;     // ... and its attribute
};

// Looks at a node before its children and goes from left to right, so among equal labels the first
// in that order wins: with two ADV leaves in "molt be", the one over "molt" is found. The result
// points into the tree passed in and is valid only as long as that tree; it is null when no label
// matches.
const drawn_node* find_label(const drawn_node& n, const std::string& label) {
  if (n.label == label) return &n;
  for (const drawn_node& c : n.children)
    if (const drawn_node* f = find_label(c, label)) return f;
  return nullptr;
}

class CaseLabels : public ::testing::TestWithParam<label_case> {};

TEST_P(CaseLabels, AreTheCasesOwn) {
  const label_case& c = GetParam();
  const lexicon lex = make_lexicon(c.lexicon);
  const analysed a = analyse(lex, c.line);
  ASSERT_TRUE(a.outcome.recognised);
  // The root is skipped because its label is just the sentence; its children are joined with
  // single blanks to match the form of the expected string.
  std::string kids;
  for (const drawn_node& n : a.outcome.drawn->children)
    kids += (kids.empty() ? "" : " ") + labelled(n);
  EXPECT_EQ(kids, c.labelled);
  const std::string text = c.label;
  // Drawn nodes store labels without the blanks around them. With exactly one leading blank, the
  // index of the last non-blank equals the trimmed length: for " COMPL " it is 5, and five
  // characters from index 1 give "COMPL".
  const drawn_node* node = find_label(*a.outcome.drawn, text.substr(1, text.find_last_not_of(' ')));
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->attribute, c.attribute);
  // The label stands on its row, centred on its column, in its attribute.
  const int length = static_cast<int>(text.size());
  // A leaf whose word is longer than its padded label is placed by a different rounding. The two
  // formulas part only for even lengths, where 6 gives 3 cells or 2; for " * " over "casa" both
  // give 1.
  const int first = node->leaf && node->word.size() > text.size() ? node->column - length / 2
                                                                  : node->column - (length - 1) / 2;
  // The blanks at both ends are compared as well, since they carry the label's attribute and
  // belong to its coloured box.
  for (int k = 0; k < length; ++k) {
    EXPECT_EQ(a.screen.at(node->row, first + k).character,
              static_cast<uint8_t>(text[static_cast<std::size_t>(k)]));
    EXPECT_EQ(a.screen.at(node->row, first + k).attribute, c.attribute);
  }
}

// The first two cases differ in the relative clause alone, which changes the object's attribute
// from 0x4E to 0x4F under the same COMPL label. A new case needs its full labelled tree, because
// the test compares the whole structure before it looks at the one label.
INSTANTIATE_TEST_SUITE_P(
    TreeDisplay, CaseLabels,
    ::testing::Values(
        label_case{"ObjectWithRelativeIsBrightWhite",
                   {{"veu", "verb"}, {"ana", "propio"}, {"que", "rel"}, {"riu", "verb"}},
                   "veu ana que riu",
                   "[SV [VERB veu] [COMPL [SUBS ana] [CLREL [REL que] [SV [VERB riu]]]]]",
                   " COMPL ",
                   0x4F},
        label_case{"OtherObjectsAreYellow",
                   {{"veu", "verb"}, {"ana", "propio"}},
                   "veu ana",
                   "[SV [VERB veu] [COMPL [SUBS ana]]]",
                   " COMPL ",
                   0x4E},
        label_case{"AdverbBeforeAdjectiveHead",
                   {{"veu", "verb"}, {"molt", "adv"}, {"alt", "adj"}},
                   "veu molt alt",
                   "[SV [VERB veu] [COMPL [ADV molt] [DET alt]]]",
                   " DET ",
                   0x21},
        label_case{"AdverbThenAdverb",
                   {{"veu", "verb"}, {"molt", "adv"}, {"be", "adv"}},
                   "veu molt be",
                   "[SV [VERB veu] [COMPL [ADV molt] [ADV be]]]",
                   " ADV ",
                   0x21},
        label_case{"ArticleBeforeAdverb",
                   {{"veu", "verb"}, {"el", "art"}, {"be", "adv"}},
                   "veu el be",
                   "[SV [VERB veu] [COMPL [DET el] [ADV be]]]",
                   " DET ",
                   0x21},
        label_case{"PrepositionAsSubjectDeterminer",
                   {{"a", "prepos"}, {"ana", "propio"}},
                   "a ana",
                   "[COMPL [PREP a] [* ana]]",
                   " COMPL ",
                   0x4E},
        label_case{"PrepositionAsObjectDeterminer",
                   {{"va", "verb"}, {"a", "prepos"}, {"casa", "sust"}},
                   "va a casa",
                   "[SV [VERB va] [COMPL [PREP a] [* casa]]]",
                   " * ",
                   0x21},
        label_case{"ReflexiveComplement",
                   {{"ell", "pronom"}, {"es", "pronom"}},
                   "ell es",
                   "[SN [SUBS ell] [REFL es]]",
                   " REFL ",
                   0x21},
        label_case{"ConjoinedClause",
                   {{"ana", "propio"}, {"i", "conjunc"}, {"riu", "verb"}},
                   "ana i riu",
                   "[SN [SUBS ana] [CLCONJ [CONJ i] [SV [VERB riu]]]]",
                   " CLCONJ ",
                   0x5E},
        label_case{"PrepositionalComplement",
                   {{"casa", "sust"}, {"de", "prepos"}, {"ana", "propio"}},
                   "casa de ana",
                   "[SN [SUBS casa] [SP [NEXE de] [COMPL [SUBS ana]]]]",
                   " SP ",
                   0x5E},
        label_case{"LoneAdjectiveObject",
                   {{"veu", "verb"}, {"alt", "adj"}},
                   "veu alt",
                   "[SV [VERB veu] [PN [ADJ alt]]]",
                   " PN ",
                   0x4F}),
    [](const ::testing::TestParamInfo<label_case>& p) { return std::string(p.param.name); });

TEST(TreeDisplay, LongSentenceIsClippedAtColumn75) {
  const lexicon lex = make_lexicon({{"ana", "propio"},
                                    {"veu", "verb"},
                                    {"que", "rel"},
                                    {"la", "art"},
                                    {"casa", "sust"},
                                    {"gran", "adj"}});
  const std::string line = "ana veu la casa que veu la casa que veu la casa gran";
  const analysed a = analyse(lex, line);
  ASSERT_TRUE(a.outcome.recognised);
  // Columns 76 and 77 must still hold the blank and attribute 0x07 of an untouched cell on all 23
  // rows.
  for (int r = 0; r < 23; ++r) {
    for (int c = 76; c < 78; ++c) {
      EXPECT_EQ(a.screen.at(r, c).character, ' ') << r << "," << c;
      EXPECT_EQ(a.screen.at(r, c).attribute, 0x07) << r << "," << c;
    }
  }
  // Without this check the test would also pass for a tree too narrow to be clipped at all.
  bool edge_drawn = false;
  for (int r = 0; r < 23; ++r) edge_drawn = edge_drawn || a.screen.at(r, 75).character != ' ';
  EXPECT_TRUE(edge_drawn);  // the tree does reach the edge
  // The root label " ana veu ... " starts left of column 0 and is not drawn.
  EXPECT_EQ(a.screen.at(0, 0).attribute, 0x07);
}

TEST(TreeDisplay, DeepRelativeClauseIsCutBelowRow22) {
  const lexicon lex = make_lexicon(
      {{"ana", "propio"}, {"que", "rel"}, {"veu", "verb"}, {"joan", "propio"}, {"riu", "verb"}});
  const analysed a = analyse(lex, "ana que veu joan que riu");
  ASSERT_TRUE(a.outcome.recognised);
  // Both verbs are taken up by the relative clauses, so the sentence's own verb part is none and
  // the whole depth hangs under the subject.
  EXPECT_EQ(
      to_brackets(*a.outcome.tree),
      "sent(nounp(none,ana,relcl(que,verbp(veu,nounp(none,joan,relcl(que,verb(riu)))))),none)");
  // The inner clause's CLREL on row 20; its leaf and verb phrase from row 24 on.
  const drawn_node& inner =
      a.outcome.drawn->children.at(0).children.at(1).children.at(1).children.at(1).children.at(1);
  // The path goes through SN on row 4, CLREL on 8, SV on 12 and COMPL on 16 to this node on row
  // 20. From CLREL down, child 1 is the branch that follows the leaf.
  EXPECT_EQ(inner.label, "CLREL");
  EXPECT_EQ(inner.row, 20);
  EXPECT_EQ(a.screen.at(20, inner.column).attribute, 0x5E);
}

TEST(TreeDisplay, DrawabilityFollowsShapeAndClasses) {
  const auto ans = testing::sentence_of_classes("A N S");
  // Shows that the callback ran at least once; with no parse at all, the expectations inside it
  // would hold without testing anything.
  bool any = false;
  parse_sentence(ans.lex, ans.split.words, ans.split.columns, [&](const sentence& s) {
    any = true;
    EXPECT_FALSE(tree_is_drawable(ans.lex, s));
    grid_canvas g = testing::analysis_canvas();
    EXPECT_FALSE(draw_tree(g, ans.lex, 4, 0, s, " x "));
    // Returning false asks for the next parse, so the prediction and the real drawing are compared
    // for all parses of the sentence.
    return false;
  });
  EXPECT_TRUE(any);
}

TEST(TreeDisplay, FailedVerbPartLeavesEverySubjectAttempt) {
  // "veu" is a verb whose object is an article alone: no object case draws
  // it. The subject "n" is both sust and adv... as subject only S2 applies;
  // "d n" has the determiner "d" (art and prepos): S3 then S4 both succeed,
  // and both stay drawn, S4's labels on top.
  const lexicon lex =
      make_lexicon({{"d", "art prepos"}, {"n", "sust"}, {"veu", "verb"}, {"la", "art"}});
  // The tree is built by hand and given straight to draw_tree, so the word columns are chosen here
  // and not by split_words. The subject's node is at (5 + 11) / 2 = 8.
  const sentence s = tree::sent(
      tree::nounp(tree::determ({"d", 5}), {"n", 11}, tree::no_complement()),
      tree::verbp({"veu", 18},
                  tree::nounp(tree::no_determiner(), {"la", 25}, tree::no_complement())));
  grid_canvas g = testing::analysis_canvas();
  EXPECT_FALSE(draw_tree(g, lex, 4, 0, s, " d n veu la "));
  expected_screen e;
  // Nothing is expected on rows 0 to 3: with the verb part failed, neither the root's label nor
  // its lines are drawn. The bar set on row 4 here is covered by the COMPL label two statements
  // below.
  e.chars(4, {8}, '|').chars(5, {8}, '|').run(6, 6, 10, '-').chars(6, {5, 8, 11}, '+');
  e.chars(7, {5, 11}, '|');
  e.text(4, 5, " COMPL ", 0x4E);
  e.text(8, 3, " PREP ", 0x21).text(9, 3, "------", 0x07).text(10, 5, "d", 0x70);
  e.text(8, 10, " * ", 0x21).text(9, 10, "---", 0x07).text(10, 11, "n", 0x70);
  // What S3 drew and S4 did not cover: the ends of " MODIF " and " NUCL ".
  e.text(8, 2, " ", 0x21).text(9, 2, "-", 0x07).text(8, 9, " ", 0x21).text(9, 9, "-", 0x07);
  // " NUCL " covers columns 9 to 14 and " * " only 10 to 12, so the blank at 9 and "L " at 13 and
  // 14 remain, with the dashes under them.
  e.text(8, 13, "L ", 0x21).text(9, 13, "--", 0x07);
  EXPECT_SCREEN(g, e);
}

}  // namespace
}  // namespace zv
