// The analysis command through the whole program: the prompt, the unknown
// words, the class listing, and the drawn tree cell by cell.
#include <gtest/gtest.h>

#include "grid/cp437.h"
#include "support/program_run.h"
#include "support/screen_dump.h"
#include "support/temp_folder.h"
#include "terminal/pc_keys.h"

namespace zv {
namespace {

using testing::program_run;
using testing::text_at;

// Window 1's text area starts at screen row 1, column 1.
constexpr int kTop = 1, kLeft = 1, kRows = 23, kColumns = 78;

// What window 1's text area should hold: blanks in 0x07 unless put.
class expected_area {
 public:
  // Starting from blanks means a test also pins the cells it never puts: a stray character or
  // colour anywhere in the area fails matches().
  expected_area() { cells_.fill(cell{' ', 0x07}); }
  // The text is converted to CP437 before it is laid out, so an accented letter, two bytes in
  // UTF-8, takes one column. The caller keeps column plus length within kColumns, since at() would
  // carry the rest into the next row.
  expected_area& text(int row, int column, std::string_view utf8, uint8_t attribute) {
    const std::string t = utf8_to_cp437(utf8);
    for (std::size_t i = 0; i < t.size(); ++i)
      at(row, column + static_cast<int>(i)) = cell{static_cast<uint8_t>(t[i]), attribute};
    return *this;
  }
  expected_area& chars(int row, std::initializer_list<int> columns, char c) {
    for (const int column : columns) at(row, column) = cell{static_cast<uint8_t>(c), 0x07};
    return *this;
  }
  // Both ends are included: dashes(2, 14, 24) puts 11 dashes, filling the gap between a '+' at 13
  // and one at 25.
  expected_area& dashes(int row, int from, int to) {
    for (int column = from; column <= to; ++column) at(row, column) = cell{'-', 0x07};
    return *this;
  }
  // Coordinates count from the text area's corner, not the screen's, and rows lie one after
  // another: (2, 13) is cell 2 * 78 + 13 = 169. Only matches() adds kTop and kLeft.
  cell& at(int row, int column) {
    return cells_[static_cast<std::size_t>(row * kColumns + column)];
  }

  ::testing::AssertionResult matches(const screen& s) {
    // Goes row by row and stops at the first cell that differs, so the message names the topmost
    // mismatch and the dump shows the rest.
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kColumns; ++c)
        if (s.at(kTop + r, kLeft + c) != at(r, c))
          return ::testing::AssertionFailure()
                 << "text-area cell (" << r << ", " << c << ") is '"
                 << cp437_to_utf8(
                        std::string(1, static_cast<char>(s.at(kTop + r, kLeft + c).character)),
                        true)
                 << "' 0x" << std::hex << int{s.at(kTop + r, kLeft + c).attribute} << ", expected '"
                 << cp437_to_utf8(std::string(1, static_cast<char>(at(r, c).character)), true)
                 << "' 0x" << int{at(r, c).attribute} << "\n"
                 << testing::dump_characters(s);
    return ::testing::AssertionSuccess();
  }

 private:
  std::array<cell, kRows * kColumns> cells_;
};

// Holds each word of the example sentence, so the analysis has no unknown word to ask about and
// the keys need no answers for one.
const char* const kExampleLexicon =
    "art(\"el\")\r\nadj(\"meu\")\r\nadj(\"seu\")\r\nsust(\"avi\")\r\nsust(\"abric\")\r\n"
    "verb(\"agafa\")\r\n";

// The words reach the program only through the file, so 'C' has to load it before 'A' starts the
// analysis. The 'x' serves the wait after the class listing. run() gives no result because the
// keys run out while the program still waits.
TEST(AnalyseCommand, DrawsTheWorkedExampleExactly) {
  testing::temp_folder folder;
  folder.write("analisis.len", kExampleLexicon);
  program_run run;
  run.keys().key('C').key('A').type("el meu avi agafa el seu abric").key(pc::enter).key('x');
  EXPECT_FALSE(run.run());
  expected_area want;
  // The sentence with its two blanks is 31 cells wide from column 10, so its middle, and the trunk
  // below it, is column 25. Each phrase's link meets the second cell of its label: 13 for " SN "
  // at 12, 38 for " SV " at 37. In row 6 the gap between columns 21 and 30 keeps the branches of
  // the two phrases apart.
  want.text(0, 10, " el meu avi agafa el seu abric ", 0x70)
      .chars(1, {25}, '|')
      .chars(2, {13, 25, 38}, '+')
      .dashes(2, 14, 24)
      .dashes(2, 26, 37)
      .chars(3, {13, 38}, '|')
      .text(4, 12, " SN ", 0x4F)
      .text(4, 37, " SV ", 0x4F)
      .chars(5, {13, 38}, '|')
      .chars(6, {5, 13, 21, 30, 38, 46}, '+')
      .dashes(6, 6, 12)
      .dashes(6, 14, 20)
      .dashes(6, 31, 37)
      .dashes(6, 39, 45)
      .chars(7, {5, 13, 21, 30, 46}, '|')
      .text(8, 2, " MODIF ", 0x21)
      .text(8, 10, " MODIF ", 0x21)
      .text(8, 19, " NUCL ", 0x21)
      .text(8, 28, " VERB ", 0x21)
      .text(8, 43, " COMPL ", 0x4E)
      .text(9, 2, "-------", 0x07)
      .text(9, 10, "-------", 0x07)
      .text(9, 19, "------", 0x07)
      .text(9, 28, "------", 0x07)
      .chars(9, {46}, '|')
      .text(10, 4, "el", 0x70)
      .text(10, 12, "meu", 0x70)
      .text(10, 20, "avi", 0x70)
      .text(10, 28, "agafa", 0x70)
      .chars(10, {38, 46, 55}, '+')
      .dashes(10, 39, 45)
      .dashes(10, 47, 54)
      .chars(11, {38, 46, 55}, '|')
      .text(12, 35, " MODIF ", 0x21)
      .text(12, 43, " MODIF ", 0x21)
      .text(12, 53, " NUCL ", 0x21)
      .text(13, 35, "-------", 0x07)
      .text(13, 43, "-------", 0x07)
      .text(13, 53, "------", 0x07)
      .text(14, 37, "el", 0x70)
      .text(14, 45, "seu", 0x70)
      .text(14, 53, "abric", 0x70);
  EXPECT_TRUE(want.matches(run.keys().shown()));
  // The frame and title of window 1 stand around it.
  EXPECT_TRUE(text_at(run.keys().shown(), 0, 30, " ──── ZORVALEN ──── ", 0x1E));
}

class Analysis : public ::testing::Test {
 protected:
  // Puts the word straight into the program's lexicon, so the tests of this fixture need neither a
  // file nor the load command.
  void add(word_class c, const char* word) { run.app().lex().add_fact(c, word); }
  void example_lexicon() {
    add(word_class::art, "el");
    add(word_class::adj, "meu");
    add(word_class::adj, "seu");
    add(word_class::sust, "avi");
    add(word_class::sust, "abric");
    add(word_class::verb, "agafa");
  }
  const screen& shown() { return run.keys().shown(); }
  program_run run;
};

// With no key after 'A' the run stops at the prompt's first wait, so the screen and the cursor are
// those of an untouched prompt. The cursor stands on the "?" itself.
TEST_F(Analysis, TheCommandScreenShowsTheExampleAndThePrompt) {
  run.keys().key('A');
  run.run();
  EXPECT_TRUE(text_at(shown(), 2, 21, " * EXEMPLE: el meu avi agafa el seu abric *", 0x1E));
  EXPECT_TRUE(text_at(shown(), 5, 6, "ESCRIU UNA FRASE:", 0x02));
  EXPECT_TRUE(text_at(shown(), 7, 6, "?", 0x02));
  EXPECT_EQ(run.keys().cursor_row(), 7);
  EXPECT_EQ(run.keys().cursor_column(), 6);
}

TEST_F(Analysis, AnEmptyLineOrEscReturnsToTheMenu) {
  // Each key gets a program of its own, because a run that has stopped at the menu would not start
  // the second key from the same state.
  for (const uint8_t k : {pc::enter, pc::escape}) {
    program_run again;
    again.keys().key('A').key(k);
    again.run();
    EXPECT_EQ(again.keys().shown().at(4, 3).attribute, 0x07) << int{k};  // "Carregar" highlighted
    // The characters are blanks, so what this really pins is their attribute.
    EXPECT_TRUE(text_at(again.keys().shown(), 20, 40, "   ", 0x00));
  }
}

// The sentence with its blanks takes columns 0 to 19, and the trunk stands at 9, the left one of
// the two middle columns.
TEST_F(Analysis, VerbPhraseWithoutSubjectStandsAtTheFormulasColumns) {
  example_lexicon();
  run.keys().key('A').type("agafa el seu abric").key(pc::enter).key('x');
  run.run();
  // The subject is empty: the root's left link ends above column 4.
  const screen& s = shown();
  const auto at = [&](int r, int c) { return s.at(kTop + r, kLeft + c); };
  EXPECT_TRUE(text_at(s, kTop + 0, kLeft + 0, " agafa el seu abric ", 0x70));
  EXPECT_EQ(at(1, 9).character, '|');
  EXPECT_EQ(at(2, 4).character, '+');
  EXPECT_EQ(at(2, 9).character, '+');
  for (int c = 5; c <= 8; ++c) EXPECT_EQ(at(2, c).character, '-');
  EXPECT_EQ(at(3, 4).character, '|');
  // A blank here shows that the left link ends without a label under it.
  EXPECT_EQ(at(4, 4).character, ' ');
  EXPECT_EQ(at(3, 15).character, '|');
  EXPECT_TRUE(text_at(s, kTop + 4, kLeft + 14, " SV ", 0x4F));
}

TEST_F(Analysis, SubjectOfOneWordThatIsNotNominal) {
  add(word_class::adj, "meu");
  add(word_class::verb, "agafa");
  run.keys().key('A').type("meu agafa").key(pc::enter).key('x');
  run.run();
  const screen& s = shown();
  EXPECT_TRUE(text_at(s, kTop + 4, kLeft + 5, " ? ", 0x4F));
  EXPECT_EQ(s.at(kTop + 5, kLeft + 6).character, '|');
  EXPECT_TRUE(text_at(s, kTop + 6, kLeft + 4, " ??? ", 0x21));
  EXPECT_TRUE(text_at(s, kTop + 7, kLeft + 4, "-----", 0x07));
  EXPECT_TRUE(text_at(s, kTop + 8, kLeft + 5, "meu", 0x70));
  EXPECT_TRUE(text_at(s, kTop + 4, kLeft + 14, " SV ", 0x4F));
  EXPECT_TRUE(text_at(s, kTop + 6, kLeft + 13, " VERB ", 0x21));
}

TEST_F(Analysis, TheClassListingComesBeforeTheTree) {
  example_lexicon();
  add(word_class::verb, "avi");
  // The 'n' refuses to add "xyz", which leaves it without a class for the listing. No key follows,
  // so the run stops with the listing on screen, before the tree.
  run.keys().key('A').type("el avi xyz").key(pc::enter).key('n');
  run.run();
  const screen& s = shown();
  EXPECT_TRUE(text_at(s, kTop + 2, kLeft, "   ", 0x0E));
  EXPECT_TRUE(text_at(s, kTop + 2, kLeft + 3, " el ", 0x70));
  EXPECT_TRUE(text_at(s, kTop + 2, kLeft + 7, " : ", 0x0E));
  EXPECT_TRUE(text_at(s, kTop + 2, kLeft + 10, "article", 0x02));
  // The class starts one column further right than for "el": 3 blanks, 5 cells of " avi " and 3 of
  // " : " make 11.
  EXPECT_TRUE(text_at(s, kTop + 4, kLeft + 11, "substantiu ", 0x02));
  EXPECT_TRUE(text_at(s, kTop + 6, kLeft + 11, "paraula desconeguda", 0x02));
  EXPECT_TRUE(
      text_at(s, kTop + 8, kLeft, " Prémer una tecla per fer una anàlisi sintàctica.", 0x07));
  EXPECT_TRUE(text_at(s, kTop + 1, kLeft + 32, "...ANALITZANT...", 0x0F));
}

TEST_F(Analysis, NotRecognisedShowsTheMessageOverTheAttemptAndF8BringsTheLineBack) {
  add(word_class::art, "la");
  add(word_class::sust, "casa");
  add(word_class::prepos, "de");
  // All three words are known, so no question comes up. The 'x' serves the listing's wait, and F8
  // goes to the new prompt that follows the message.
  run.keys().key('A').type("la casa de").key(pc::enter).key('x');
  run.keys().extended(pc::scan::f(8));
  run.run();
  const screen& s = shown();
  EXPECT_TRUE(text_at(s, kTop + 1, kLeft, "  >> FRASE NO RECONEGUDA  << ", 0x07));
  EXPECT_TRUE(text_at(s, kTop + 2, kLeft, "      (F8 per editar frase antiga) <<", 0x07));
  EXPECT_TRUE(text_at(s, kTop + 4, kLeft + 5, "ESCRIU UNA FRASE:", 0x02));
  // The old line stands where an untouched prompt shows its "?".
  EXPECT_TRUE(text_at(s, kTop + 6, kLeft + 5, "la casa de", 0x0E));
  EXPECT_GE(run.keys().beeps(), 1);
}

// Unlike a line with nothing in it, which goes back to the menu, blanks go on to the listing's
// wait with no words listed.
TEST_F(Analysis, ALineOfBlanksIsAnEmptySentenceAndIsDrawn) {
  run.keys().key('A').type("   ").key(pc::enter);
  run.run();
  const screen& s = shown();
  EXPECT_TRUE(text_at(s, kTop + 1, kLeft, " Prémer una tecla", 0x07));
  EXPECT_TRUE(text_at(s, kTop + 1, kLeft + 50, "          ", 0x0E));
}

struct dialogue_case {
  const char* name;
  const char* sentence;
  std::vector<uint8_t> answers;  // after the sentence's Enter
  // Compared in order: by class as all_word_classes runs, then as each_word gives the words within
  // a class.
  std::vector<std::pair<word_class, std::string>> added;
};

class UnknownWords : public ::testing::TestWithParam<dialogue_case> {};

TEST_P(UnknownWords, AddWhatTheAnswersChoose) {
  program_run run;
  run.app().lex().add_fact(word_class::art, "el");
  run.keys().key('A').type(GetParam().sentence).key(pc::enter);
  // The codes go in one at a time, so an extended key is written in the answers as a 0 followed by
  // its scan code.
  for (const uint8_t k : GetParam().answers) run.keys().key(k);
  run.run();
  std::vector<std::pair<word_class, std::string>> added;
  for (const word_class c : all_word_classes)
    run.app().lex().each_word(c, [&](std::string_view w) {
      // Leaves out only the article put in before the run; an "el" added under another class would
      // still show up.
      if (!(c == word_class::art && w == "el")) added.emplace_back(c, std::string(w));
    });
  EXPECT_EQ(added, GetParam().added);
}

using wc = word_class;
// The lookup minds case, so "El" is asked about although "el" is known, and only a small 's' means
// yes. Enter takes the class menu's first entry, the verb; Down then Enter takes the noun, and End
// the preposition. A verb in small "ar" is also added without those two letters: "cantar" gives
// "cant" and "ar" gives the empty word, but "r" and "CANTAR" give nothing more.
INSTANTIATE_TEST_SUITE_P(
    Answers, UnknownWords,
    ::testing::Values(
        dialogue_case{"CapitalIsUnknown", "El", {'s', pc::enter}, {{wc::verb, "El"}}},
        dialogue_case{"CommaAsked", ",", {'s', pc::escape}, {}},
        dialogue_case{"SecondOccurrencePasses",
                      "gat gat",
                      {'s', 0, pc::scan::down, pc::enter},
                      {{wc::sust, "gat"}}},
        dialogue_case{"UpperSAddsNothing", "gat", {'S', 'x'}, {}},
        dialogue_case{"EnterAddsNothing", "gat", {pc::enter, 'x'}, {}},
        dialogue_case{"VerbAddsItsStem",
                      "cantar",
                      {'s', pc::enter, 'x'},
                      {{wc::verb, "cantar"}, {wc::verb, "cant"}}},
        dialogue_case{"VerbAr", "ar", {'s', pc::enter, 'x'}, {{wc::verb, "ar"}, {wc::verb, ""}}},
        dialogue_case{"VerbR", "r", {'s', pc::enter, 'x'}, {{wc::verb, "r"}}},
        dialogue_case{"UpperVerbNoStem", "CANTAR", {'s', pc::enter, 'x'}, {{wc::verb, "CANTAR"}}},
        dialogue_case{"PrepositionByMenuMove",
                      "de",
                      {'s', 0, pc::scan::end, pc::enter, 'x'},
                      {{wc::prepos, "de"}}}),
    [](const auto& p) { return p.param.name; });

// The word's column follows from the text before it: 28 cells of message, then 5 of " gat ", put
// the closing " <<" at 33. The cursor waits right behind the 29 cells of the question.
TEST_F(Analysis, TheQuestionAboutAnUnknownWord) {
  run.keys().key('A').type("gat").key(pc::enter);
  run.run();
  const screen& s = shown();
  EXPECT_TRUE(text_at(s, kTop + 1, kLeft, " >> Paraula no reconeguda : ", 0x07));
  EXPECT_TRUE(text_at(s, kTop + 1, kLeft + 28, " gat ", 0x1E));
  EXPECT_TRUE(text_at(s, kTop + 1, kLeft + 33, " <<", 0x07));
  EXPECT_TRUE(text_at(s, kTop + 3, kLeft, "  Actualitzo paraula (s/n) ?:", 0x0F));
  EXPECT_EQ(run.keys().cursor_row(), kTop + 3);
  EXPECT_EQ(run.keys().cursor_column(), kLeft + 29);
  EXPECT_EQ(run.keys().beeps(), 1);
}

// A refused word is not remembered within the sentence, whereas one that was added passes the
// second time.
TEST_F(Analysis, SameUnknownWordAskedAgainAfterNo) {
  run.keys().key('A').type("gat gat").key(pc::enter).key('n');
  run.run();
  EXPECT_TRUE(text_at(shown(), kTop + 1, kLeft + 28, " gat ", 0x1E));
  // Both questions look the same on screen, so the beeps, one for each, tell that the second was
  // asked.
  EXPECT_EQ(run.keys().beeps(), 2);
}

TEST_F(Analysis, CtrlZAsTheAnswerEndsTheWordListBeforeTheWord) {
  add(word_class::sust, "avi");
  run.keys().key('A').type("avi gat avi").key(pc::enter).key(pc::ctrl_z);
  run.run();
  const screen& s = shown();
  // The question stays; the listing follows it with the first word only.
  EXPECT_TRUE(text_at(s, kTop + 3, kLeft, "  Actualitzo paraula (s/n) ?:", 0x0F));
  EXPECT_TRUE(text_at(s, kTop + 4, kLeft + 3, " avi ", 0x70));
  EXPECT_TRUE(text_at(s, kTop + 6, kLeft, " Prémer una tecla", 0x07));
  // A listed word's row starts with blanks in 0x0E, so blanks in 0x07 show that nothing was listed
  // here, not even the second "avi", which is known.
  EXPECT_TRUE(text_at(s, kTop + 8, kLeft, "   ", 0x07));
}

TEST_F(Analysis, AFunctionKeyAsTheAnswerIsANoAndItsSecondCodeIsTakenByTheNextWait) {
  add(word_class::verb, "canta");
  // The function key arrives as two codes: the 0 answers the question, and the scan code is left
  // for the wait after it.
  run.keys().key('A').type("gat canta").key(pc::enter).extended(pc::scan::f(1));
  run.run();
  // The scan code passed the class listing's wait at once: the unknown word
  // makes the sentence not recognised, and the prompt waits again.
  const screen& s = shown();
  EXPECT_TRUE(text_at(s, kTop + 1, kLeft, "  >> FRASE NO RECONEGUDA  << ", 0x07));
  EXPECT_TRUE(text_at(s, kTop + 6, kLeft + 5, "?", 0x02));
}

}  // namespace
}  // namespace zv
