// The "  Actualitzar " command driven from the main menu: the class menu, the
// prompt of each class, the verb's derived forms, and what Esc, Ctrl-Z and
// an empty line leave behind.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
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
using words = std::vector<std::string>;

// Window 2's text area on the screen.
constexpr int top = 2, left = 2, rows = 21, columns = 76;
constexpr int entry_item = 5;

// Tests queue their keys and may seed the lexicon first; nothing runs until shown() is called, so
// results are read after it. GoogleTest builds a new fixture for each test, so no word carries
// over.
class word_entry_run : public ::testing::Test {
 protected:
  // From the main menu's start choice, item 2, down to word entry.
  void open_entry() {
    for (int i = 2; i < entry_item; ++i) run.keys().extended(pc::scan::down);
    run.keys().key(pc::enter);
  }
  // Choices count from 1 and the Downs are relative to the highlight, so this works only on a menu
  // just opened on its first item: choice 1 presses no Down, choice 7 presses six.
  void choose_class(int choice) {
    for (int i = 1; i < choice; ++i) run.keys().extended(pc::scan::down);
    run.keys().key(pc::enter);
  }
  // The text is passed on unconverted, so letters outside ASCII must already be in code page 437,
  // as VerbForms does it.
  void enter(int choice, std::string_view typed) {
    choose_class(choice);
    run.keys().type(typed).key(pc::enter);
  }
  // Runs until the keys are used up; the screen of the last key wait.
  const screen& shown() {
    // An empty result means that the program was still waiting for a key when the queue ran out; a
    // value would mean that it had ended.
    EXPECT_FALSE(run.run());
    return run.keys().shown();
  }
  lexicon& lex() { return run.app().lex(); }
  // Keeps order and repeats, and the comparisons rely on both.
  words table(wc c) {
    words out;
    lex().each_word(c, [&](std::string_view w) { out.emplace_back(w); });
    return out;
  }

  program_run run;
};

// The class menu is on the screen with its first item highlighted.
::testing::AssertionResult class_menu_shown(const screen& s) {
  if (auto r = text_at(s, 2, 3, "─── AFEGIR ──", 0x5E); !r) return r;
  return text_at(s, 3, 3, " Verbs       ", 0x47);
}

// Both texts are UTF-8 and are converted in the test; `added` is in table order, the typed word
// first.
struct verb_case {
  const char* name;
  const char* typed;
  words added;
};

class VerbForms : public word_entry_run, public ::testing::WithParamInterface<verb_case> {};

TEST_P(VerbForms, AreAppendedInOrderAfterTheWordsAlreadyThere) {
  // Seeding stores the word alone: "ser" ends in r too, yet no derived forms of it are expected.
  lex().add_fact(wc::verb, "ser");
  open_entry();
  enter(1, utf8_to_cp437(GetParam().typed));
  EXPECT_TRUE(class_menu_shown(shown()));
  words expected = {"ser"};
  for (const std::string& w : GetParam().added) expected.push_back(utf8_to_cp437(w));
  EXPECT_EQ(table(wc::verb), expected);
  // The total over the classes equals the verb table's size, so no form may land in another class.
  EXPECT_EQ(lex().total_size(), expected.size());
}

// A final small r gives two more words: the verb less its last two characters, and the same after
// "no_". So "cantar" gives "cant" and "no_cant", and "ar" gives an empty stem and a bare "no_".
// "r" is too short to lose two characters; a capital R, or an r elsewhere, derives nothing. The ü
// of "dür" counts as one character, the text being in code page 437 by then.
INSTANTIATE_TEST_SUITE_P(
    Words, VerbForms,
    ::testing::Values(verb_case{"Cantar", "cantar", {"cantar", "cant", "no_cant"}},
                      verb_case{"Ar", "ar", {"ar", "", "no_"}}, verb_case{"R", "r", {"r"}},
                      verb_case{"UpperCase", "CANTAR", {"CANTAR"}},
                      verb_case{"NoFinalR", "canta", {"canta"}},
                      verb_case{"RInside", "correu", {"correu"}},
                      verb_case{"AccentedStem", "dür", {"dür", "d", "no_d"}}),
    [](const auto& p) { return p.param.name; });

struct entry_class {
  int choice;
  wc cls;
  const char* prompt;
};

class ClassPrompts : public word_entry_run, public ::testing::WithParamInterface<entry_class> {};

TEST_P(ClassPrompts, AskInGreenAndTakeTheWordInYellow) {
  const entry_class& c = GetParam();
  open_entry();
  choose_class(c.choice);
  // No Enter follows, so the run stops inside the prompt with the line still being edited.
  run.keys().type("xy");
  const screen& s = shown();
  // Measured after conversion, when one byte is one column: the prompt with "conjunció" takes 20
  // columns but 21 bytes in UTF-8, and a wrong width would shift the checks below.
  const std::string prompt = utf8_to_cp437(c.prompt);
  const int width = static_cast<int>(prompt.size());
  EXPECT_TRUE(text_at(s, top + 1, left, c.prompt, 0x02));
  EXPECT_TRUE(text_at(s, top + 1, left + width, "xy", 0x0E));
  EXPECT_TRUE(text_at(s, top + 1, left + width + 2, std::string(columns - width - 2, ' '), 0x02));
  // The rest of the work area is cleared in green, with no menu over it.
  for (const int r : {0, 2, rows - 1})
    EXPECT_TRUE(text_at(s, top + r, left, std::string(columns, ' '), 0x02)) << r;
  EXPECT_EQ(run.keys().cursor_row(), top + 1);
  EXPECT_EQ(run.keys().cursor_column(), left + width + 2);
}

TEST_P(ClassPrompts, AddTheWordToTheChosenTableOnly) {
  const entry_class& c = GetParam();
  open_entry();
  // "xy" has no final r, so the verb class too gains a single word and one expectation fits every
  // class.
  enter(c.choice, "xy");
  EXPECT_TRUE(class_menu_shown(shown()));
  for (const wc other : all_word_classes)
    EXPECT_EQ(table(other), other == c.cls ? words{"xy"} : words{}) << class_name(other);
}

INSTANTIATE_TEST_SUITE_P(Classes, ClassPrompts,
                         ::testing::Values(entry_class{1, wc::verb, "   Nou verb ?: "},
                                           entry_class{2, wc::sust, "   Nou substantiu ?: "},
                                           entry_class{3, wc::propio, "   Nou nom propi ?: "},
                                           entry_class{4, wc::pronom, "   Nou pronom ?: "},
                                           entry_class{5, wc::rel, "   Nou relatiu ?: "},
                                           entry_class{6, wc::art, "   Nou article ?: "},
                                           entry_class{7, wc::adj, "   Nou adjectiu ?: "},
                                           entry_class{8, wc::adv, "   Nou adverbi ?: "},
                                           entry_class{9, wc::conjunc, "   Nou conjunció ?: "},
                                           entry_class{10, wc::prepos, "   Nou preposició ?: "}),
                         [](const auto& p) { return std::string(class_name(p.param.cls)); });

TEST_F(word_entry_run, TheClassMenu) {
  open_entry();
  const screen& s = shown();
  // (2, 2), 12 rows by 15 columns: one column narrower than the listing's.
  EXPECT_EQ(s.at(2, 2), (cell{0xDA, 0x5E}));
  EXPECT_EQ(s.at(2, 16), (cell{0xBF, 0x5E}));
  EXPECT_EQ(s.at(13, 2), (cell{0xC0, 0x5E}));
  EXPECT_EQ(s.at(13, 16), (cell{0xD9, 0x5E}));
  // Column 17 lies just outside the frame, so a menu drawn one column too wide fails here.
  EXPECT_EQ(s.at(5, 17), (cell{' ', 0x00}));
  EXPECT_TRUE(text_at(s, 2, 3, "─── AFEGIR ──", 0x5E));
  const std::vector<const char*> items = {" Verbs",       " Substantius", " N. Propis", " Pronoms",
                                          " Relatius",    " Articles",    " Adjectius", " Adverbis",
                                          " Conjuncions", " Preposicions"};
  for (int i = 0; i < 10; ++i) {
    std::string item = items[static_cast<std::size_t>(i)];
    // The menu's 15 columns less two for the frame. The names are ASCII, so padding by bytes is
    // padding by columns.
    item.resize(13, ' ');
    EXPECT_TRUE(text_at(s, 3 + i, 3, item, i == 0 ? 0x47 : 0x74)) << i;
  }
}

TEST_F(word_entry_run, AWordWithABlankInsideIsOneEntryKeptAsTyped) {
  open_entry();
  enter(2, "el Gat ");
  EXPECT_TRUE(class_menu_shown(shown()));
  EXPECT_EQ(table(wc::sust), (words{"el Gat "}));
}

TEST_F(word_entry_run, TheMenuComesBackOnItsFirstItemAfterEachAddition) {
  open_entry();
  enter(3, "Anna");
  // Six Downs reach item 7 only from item 1; with the highlight still on item 3 the word would not
  // go to the adjectives.
  enter(7, "bo");
  const screen& s = shown();
  EXPECT_TRUE(class_menu_shown(s));
  EXPECT_TRUE(text_at(s, 5, 3, " N. Propis   ", 0x74));
  EXPECT_TRUE(text_at(s, 9, 3, " Adjectius   ", 0x74));
  // The work area was cleared once the word was taken.
  EXPECT_EQ(s.at(top + 1, 20), (cell{' ', 0x0E}));
  EXPECT_EQ(table(wc::propio), (words{"Anna"}));
  EXPECT_EQ(table(wc::adj), (words{"bo"}));
}

TEST_F(word_entry_run, AWordAlreadyThereStandsTwice) {
  lex().add_fact(wc::adv, "ara");
  open_entry();
  enter(8, "ara");
  EXPECT_TRUE(class_menu_shown(shown()));
  EXPECT_EQ(table(wc::adv), (words{"ara", "ara"}));
}

struct cancel_case {
  const char* name;
  const char* typed;
  uint8_t last_key;
};

class CancelledPrompt : public word_entry_run, public ::testing::WithParamInterface<cancel_case> {};

// "   Nou substantiu ?: " ends at column 22; the menu covers columns 2-16,
// so "iu ?: " and the typed text show to its right.
TEST_P(CancelledPrompt, AddsNothingAndLeavesThePromptUnderTheMenu) {
  open_entry();
  choose_class(2);
  run.keys().type(GetParam().typed).key(GetParam().last_key);
  const screen& s = shown();
  EXPECT_TRUE(class_menu_shown(s));
  EXPECT_TRUE(text_at(s, top + 1, 17, "iu ?: ", 0x02));
  EXPECT_TRUE(text_at(s, top + 1, 23, GetParam().typed, 0x0E));
  EXPECT_EQ(lex().total_size(), 0u);
}

// Ctrl-Z stands here only with an empty line, since after a word it accepts the line, as
// CtrlZAfterAWordAcceptsIt checks. Esc cancels either way.
INSTANTIATE_TEST_SUITE_P(Keys, CancelledPrompt,
                         ::testing::Values(cancel_case{"EscWithNothingTyped", "", pc::escape},
                                           cancel_case{"EscAfterAWord", "gat", pc::escape},
                                           cancel_case{"CtrlZWithNothingTyped", "", pc::ctrl_z}),
                         [](const auto& p) { return p.param.name; });

TEST_F(word_entry_run, CtrlZAfterAWordAcceptsIt) {
  open_entry();
  choose_class(2);
  run.keys().type("gat").key(pc::ctrl_z);
  const screen& s = shown();
  EXPECT_TRUE(class_menu_shown(s));
  // Column 20 is where the prompt's "?" stood in green; a cancelled prompt would still show it.
  EXPECT_EQ(s.at(top + 1, 20), (cell{' ', 0x0E}));  // cleared: the word was taken
  EXPECT_EQ(table(wc::sust), (words{"gat"}));
}

TEST_F(word_entry_run, AnEmptyLineAddsNothingAndClearsTheWorkArea) {
  open_entry();
  // Item 1 is the class that derives forms, so this also shows that an empty line yields no "" or
  // "no_".
  enter(1, "");
  const screen& s = shown();
  EXPECT_TRUE(class_menu_shown(s));
  // The verb prompt fills columns 2 to 16, just what the menu covers, so only the colour of these
  // blanks tells the outcome: yellow once cleared, green if the prompt had been left there.
  EXPECT_TRUE(text_at(s, top + 1, 17, std::string(60, ' '), 0x0E));
  EXPECT_EQ(lex().total_size(), 0u);
}

TEST_F(word_entry_run, F8BringsBackTheWordTypedBefore) {
  open_entry();
  enter(2, "gat");
  choose_class(7);
  // The word recalled was typed at another class's prompt, so the prompts share the memory of the
  // last line.
  run.keys().extended(pc::scan::f(8)).key(pc::enter);
  EXPECT_TRUE(class_menu_shown(shown()));
  EXPECT_EQ(table(wc::sust), (words{"gat"}));
  EXPECT_EQ(table(wc::adj), (words{"gat"}));
}

TEST_F(word_entry_run, EscInTheClassMenuReturnsToTheMainMenu) {
  open_entry();
  run.keys().key(pc::escape);
  const screen& s = shown();
  EXPECT_TRUE(testing::main_menu_shown(s));
}

TEST_F(word_entry_run, CtrlZInTheClassMenuShowsItAgain) {
  open_entry();
  // The highlight is moved to item 2 first, so finding it on item 1 shows that the menu started
  // anew and the key was not merely ignored.
  run.keys().extended(pc::scan::down).key(pc::ctrl_z);
  EXPECT_TRUE(class_menu_shown(shown()));
}

}  // namespace
}  // namespace zv
