// The load command through the main menu: appending to the lexicon, the
// file-not-found screen, and the load-error report in window 3.
#include <string>
#include <vector>

#include "screens/file_command_run.h"
#include "screens/file_commands.h"
#include "terminal/pc_keys.h"

namespace zv::testing {
namespace {

using wc = word_class;

// One word in each of three classes, so a complete load adds exactly 3 to total_size().
const std::string three_words = "sust(\"avi\")\r\nverb(\"agafa\")\r\nadj(\"bo\")\r\n";

class load_command_test : public file_command_run {};

// The keys are queued before run.run() starts. load_item is 2, the start choice, so each choose()
// sends just Enter; the second one works because the menu comes back with item 2 highlighted and a
// complete load waits for no key.
TEST_F(load_command_test, LoadingTwiceDoublesEveryEntry) {
  folder.write("analisis.len", three_words);
  choose(load_item);
  choose(load_item);
  EXPECT_FALSE(run.run());  // still at the menu when the keys run out
  EXPECT_EQ(table(lex(), wc::sust), (std::vector<std::string>{"avi", "avi"}));
  EXPECT_EQ(table(lex(), wc::verb), (std::vector<std::string>{"agafa", "agafa"}));
  EXPECT_EQ(table(lex(), wc::adj), (std::vector<std::string>{"bo", "bo"}));
  EXPECT_EQ(lex().total_size(), 6u);
  EXPECT_EQ(keys().beeps(), 0);
  EXPECT_TRUE(menu_shown(run.cells()));
}

TEST_F(load_command_test, EraseBetweenTwoLoadsLeavesOneOfEach) {
  folder.write("analisis.len", three_words);
  choose(load_item);
  // One down arrow and Enter, counted from item 2 again. Without the erase the total below would
  // be 6, not 3.
  choose(erase_item);
  choose(load_item);
  EXPECT_FALSE(run.run());
  EXPECT_EQ(table(lex(), wc::sust), (std::vector<std::string>{"avi"}));
  EXPECT_EQ(lex().total_size(), 3u);
}

TEST_F(load_command_test, LoadAppendsToWhatIsThere) {
  folder.write("analisis.len", three_words);
  // Added straight to the lexicon before the program runs, so the expected order also shows that
  // starting up does not empty the tables.
  lex().add_fact(wc::sust, "casa");
  choose(load_item);
  EXPECT_FALSE(run.run());
  EXPECT_EQ(table(lex(), wc::sust), (std::vector<std::string>{"casa", "avi"}));
}

// The messages of the load and of the erase stand until the menu comes back
// without a key wait, so they are read straight after the command.
TEST_F(load_command_test, LoadAndEraseMessagesInWindowThree) {
  folder.write("analisis.len", three_words);
  // The commands are called directly here, not through run.run(), so the start-up has to be done
  // by hand first.
  run.app().start_up();
  EXPECT_TRUE(load_command(run.app().con(), lex()));
  // Read again after the erase below, so it must refer to the live screen; a copy would still show
  // the load's message.
  const screen& s = run.cells();
  EXPECT_EQ(box_row(s, 0), box_line(""));
  EXPECT_EQ(box_row(s, 1), box_line(""));
  EXPECT_EQ(box_row(s, 2), box_line("            UN MOMENT"));
  EXPECT_EQ(box_row(s, 3), box_line("    Estic carregant vocabulari"));
  for (int r = 4; r < box_rows; ++r) EXPECT_EQ(box_row(s, r), box_line("")) << r;
  for (int r = 0; r < box_rows; ++r)
    EXPECT_TRUE(attributes_are(s, box_top + r, box_left, box_columns, 0x1E)) << r;
  EXPECT_EQ(lex().total_size(), 3u);

  EXPECT_TRUE(erase_command(run.app().con(), lex()));
  EXPECT_EQ(box_row(s, 2), box_line("            UN MOMENT"));
  EXPECT_EQ(box_row(s, 3), box_line("    Estic esborrant el vocabulari"));
  EXPECT_EQ(box_row(s, 4), box_line("       de la meva memòria."));
  EXPECT_EQ(box_row(s, 5), box_line(""));
  for (int r = 0; r < box_rows; ++r)
    EXPECT_TRUE(attributes_are(s, box_top + r, box_left, box_columns, 0x1E)) << r;
  EXPECT_EQ(lex().total_size(), 0u);
  EXPECT_EQ(keys().beeps(), 0);
}

TEST_F(load_command_test, FileNotFoundScreen) {
  lex().add_fact(wc::adv, "ara");
  choose(load_item);
  // No file was written to the fresh folder and no key is queued after the menu choice, so the run
  // stops with this screen still up.
  EXPECT_FALSE(run.run());  // waiting on the not-found screen
  const screen& s = run.cells();
  EXPECT_EQ(box_row(s, 0), box_line(""));
  EXPECT_EQ(box_row(s, 1), box_line(""));
  EXPECT_EQ(box_row(s, 2), box_line("           NO CARREGAT  "));
  EXPECT_EQ(box_row(s, 3), box_line("      NO  TROBO:  ANALISIS.LEN  "));
  EXPECT_EQ(box_row(s, 4), box_line("   Prémer return per tornar al menú:"));
  for (int r = 5; r < box_rows; ++r) EXPECT_EQ(box_row(s, r), box_line("")) << r;
  // Cleared in bright white on blue, so the whole box is in it.
  for (int r = 0; r < box_rows; ++r)
    EXPECT_TRUE(attributes_are(s, box_top + r, box_left, box_columns, 0x1F)) << r;
  EXPECT_EQ(keys().beeps(), 1);
  EXPECT_EQ(keys().cursor_row(), box_top + 4);
  // The prompt is 36 cells long, so the cursor rests just after its colon: column 21 + 36 = 57,
  // row 7 + 4 = 11.
  EXPECT_EQ(keys().cursor_column(), box_left + 36);
  EXPECT_EQ(lex().total_size(), 1u);
}

// Home and Del matter: their scan codes are the letters of "  Gravar" and
// "  SORTIR", so a wait that took half the keystroke would run those items.
struct leaving_key {
  const char* name;
  // Chooses how the code is sent: true as the scan code of an extended key, false as a plain
  // character.
  bool extended;
  uint8_t code;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// leaving_key; a failing case then prints its name instead of raw bytes.
void PrintTo(const leaving_key& k, std::ostream* os) { *os << k.name; }

class not_found_key_test : public file_command_run,
                           public ::testing::WithParamInterface<leaving_key> {};

TEST_P(not_found_key_test, AnyKeyGoesBackToTheMenu) {
  const leaving_key& k = GetParam();
  lex().add_fact(wc::adv, "ara");
  choose(load_item);
  if (k.extended)
    keys().extended(k.code);
  else
    keys().key(k.code);
  // False for Ctrl-Z too: load_command returns false for that key, yet the program goes on to the
  // menu instead of ending.
  EXPECT_FALSE(run.run());
  ASSERT_EQ(waits.size(), 3u);  // menu, not-found screen, menu
  EXPECT_TRUE(text_at(waits[1], box_top + 2, box_left, "           NO CARREGAT  "));
  EXPECT_TRUE(menu_shown(run.cells()));
  // Leftover halves would show here: Home's scan code 71 is 'G', which would save and create the
  // file, and Del's 83 is 'S', which would bring up the question about leaving.
  EXPECT_FALSE(text_at(run.cells(), box_top + 3, box_left + 6, "  Estàs segur"));
  EXPECT_FALSE(folder.exists("analisis.len"));
  EXPECT_EQ(lex().total_size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Keys, not_found_key_test,
                         ::testing::Values(leaving_key{"Enter", false, enter_key},
                                           leaving_key{"x", false, 'x'},
                                           leaving_key{"Blank", false, ' '},
                                           leaving_key{"Esc", false, escape_key},
                                           leaving_key{"CtrlZ", false, ctrl_z_key},
                                           leaving_key{"Home", true, pc::scan::home},
                                           leaving_key{"Del", true, pc::scan::del},
                                           leaving_key{"F1", true, pc::scan::f(1)}),
                         [](const auto& p) { return std::string(p.param.name); });

// The steps share one folder and one key queue, so their order matters: both not-found cases must
// come before the file is written.
TEST_F(load_command_test, ResultOfTheCommand) {
  run.app().start_up();
  keys().key('x');
  EXPECT_TRUE(load_command(run.app().con(), lex())) << "not found, then a key";
  keys().key(ctrl_z_key);
  EXPECT_FALSE(load_command(run.app().con(), lex())) << "not found, then Ctrl-Z";
  folder.write("analisis.len", three_words);
  // No key is queued for this call, since a complete load does not wait for one.
  EXPECT_TRUE(load_command(run.app().con(), lex())) << "complete load";
  // The capital V makes the fourth line bad. The report takes the 'x', but the command still
  // returns false, unlike the not-found screen left with the same key.
  folder.write("analisis.len", three_words + "Verb(\"x\")\r\n");
  keys().key('x');
  EXPECT_FALSE(load_command(run.app().con(), lex())) << "load error, after its report";
  // Three keys were queued for three waits, so each wait took exactly one.
  EXPECT_EQ(keys().keys_left(), 0u);
}

}  // namespace
}  // namespace zv::testing
