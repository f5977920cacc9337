// The edit command through the main menu: the editor on the file's text,
// the question after a change, the write with its backup and the reload.
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "screens/file_command_run.h"
#include "terminal/pc_keys.h"

namespace zv::testing {
namespace {

using wc = word_class;

const std::string old_file = "sust(\"avi\")\r\nverb(\"agafa\")\r\n";
const char* const question = "  Desitja gravar les modificacions? (s/n) ";
constexpr int question_row = work_top + 1;

bool question_asked(const std::vector<screen>& screens) {
  for (const screen& s : screens)
    if (text_at(s, question_row, work_left, question)) return true;
  return false;
}

class edit_command_test : public file_command_run {
 protected:
  // Types a new first line into the editor, which starts at the top left.
  void type_line(const std::string& line) {
    keys().type(line);
    keys().key(enter_key);
  }
  void end_edit() { keys().extended(pc::scan::f(10)); }
};

// Ways of leaving the editor with the text as it was: the command asks
// nothing, writes nothing and keeps the lexicon.
struct unchanged_edit {
  const char* name;
  void (*keys)(scripted_terminal&);
};

void PrintTo(const unchanged_edit& e, std::ostream* os) { *os << e.name; }

class unchanged_edit_test : public edit_command_test,
                            public ::testing::WithParamInterface<unchanged_edit> {};

TEST_P(unchanged_edit_test, GoesStraightBackToTheMenu) {
  folder.write("analisis.len", old_file);
  lex().add_fact(wc::adv, "ara");
  choose(edit_item);
  GetParam().keys(keys());
  EXPECT_FALSE(run.run());
  EXPECT_FALSE(question_asked(waits));
  EXPECT_TRUE(menu_shown(run.cells()));
  EXPECT_EQ(folder.read("analisis.len"), old_file);
  EXPECT_FALSE(folder.exists("analisis.bak"));
  EXPECT_EQ(table(lex(), wc::adv), (std::vector<std::string>{"ara"}));
  EXPECT_EQ(lex().total_size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, unchanged_edit_test,
    ::testing::Values(
        unchanged_edit{"Esc", [](scripted_terminal& k) { k.type("xyz").key(escape_key); }},
        unchanged_edit{
            "F10WithoutChanges",
            [](scripted_terminal& k) { k.extended(pc::scan::down).extended(pc::scan::f(10)); }},
        unchanged_edit{"TypedAndRubbedOut",
                       [](scripted_terminal& k) { k.type("q").key(8).extended(pc::scan::f(10)); }}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(edit_command_test, EditorShowsTheFileAsText) {
  folder.write("analisis.len", old_file);
  choose(edit_item);
  EXPECT_FALSE(run.run());  // waiting in the editor
  const screen& s = run.cells();
  EXPECT_TRUE(text_at(s, work_top, work_left, "sust(\"avi\")    ", 0x0E));
  EXPECT_TRUE(text_at(s, work_top + 1, work_left, "verb(\"agafa\")    ", 0x0E));
}

TEST_F(edit_command_test, QuestionAfterAChange) {
  folder.write("analisis.len", old_file);
  choose(edit_item);
  type_line("adj(\"bo\")");
  end_edit();
  EXPECT_FALSE(run.run());  // waiting on the question
  const screen& s = run.cells();
  EXPECT_EQ(row_text(s, work_top, work_left, work_columns), std::string(work_columns, ' '));
  EXPECT_TRUE(text_at(s, question_row, work_left, question, 0x0E));
  const int length = static_cast<int>(std::string(question).size());
  EXPECT_TRUE(attributes_are(s, question_row, work_left + length, work_columns - length, 0x0E));
  for (int r = question_row + 1; r < work_top + 21; ++r)
    EXPECT_EQ(row_text(s, r, work_left, work_columns), std::string(work_columns, ' ')) << r;
  EXPECT_EQ(keys().cursor_row(), question_row);
  EXPECT_EQ(keys().cursor_column(), work_left + length);
  EXPECT_EQ(folder.read("analisis.len"), old_file);  // nothing written yet
}

struct answer_case {
  const char* name;
  bool extended;
  uint8_t code;
  bool saves;
};

void PrintTo(const answer_case& a, std::ostream* os) { *os << a.name; }

class edit_answer_test : public edit_command_test,
                         public ::testing::WithParamInterface<answer_case> {};

TEST_P(edit_answer_test, OnlyYesWritesAndReloads) {
  const answer_case& a = GetParam();
  folder.write("analisis.len", old_file);
  lex().add_fact(wc::adv, "ara");  // in memory only: a confirmed edit drops it
  choose(edit_item);
  type_line("adj(\"bo\")");
  end_edit();
  if (a.extended)
    keys().extended(a.code);
  else
    keys().key(a.code);
  EXPECT_FALSE(run.run());
  EXPECT_TRUE(menu_shown(run.cells()));
  EXPECT_FALSE(text_at(run.cells(), box_top + 3, box_left + 6, "  Estàs segur"));
  if (a.saves) {
    EXPECT_EQ(folder.read("analisis.len"), "adj(\"bo\")\r\n" + old_file);
    EXPECT_EQ(folder.read("analisis.bak"), old_file);
    EXPECT_EQ(table(lex(), wc::adj), (std::vector<std::string>{"bo"}));
    EXPECT_EQ(table(lex(), wc::sust), (std::vector<std::string>{"avi"}));
    EXPECT_EQ(table(lex(), wc::verb), (std::vector<std::string>{"agafa"}));
    EXPECT_EQ(lex().total_size(), 3u);
  } else {
    EXPECT_EQ(folder.read("analisis.len"), old_file);
    EXPECT_FALSE(folder.exists("analisis.bak"));
    EXPECT_EQ(table(lex(), wc::adv), (std::vector<std::string>{"ara"}));
    EXPECT_EQ(lex().total_size(), 1u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, edit_answer_test,
    ::testing::Values(answer_case{"LowerS", false, 's', true},
                      answer_case{"UpperS", false, 'S', true}, answer_case{"N", false, 'n', false},
                      answer_case{"Enter", false, enter_key, false},
                      answer_case{"CtrlZ", false, ctrl_z_key, false},
                      // Its scan code is the letter of "  Gravar": the menu must not see it.
                      answer_case{"Home", true, pc::scan::home, false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(edit_command_test, ReloadShowsTheLoadMessages) {
  folder.write("analisis.len", old_file);
  choose(edit_item);
  type_line("Adj(\"bo\")");  // a bad first line: the reload reports it
  end_edit();
  keys().key('S');
  EXPECT_FALSE(run.run());  // waiting on the report
  EXPECT_EQ(box_row(run.cells(), 2), box_line(" En :  Adj(\"bo\")"));
  EXPECT_EQ(box_row(run.cells(), 3), box_line(" Línia : 3"));
  EXPECT_EQ(box_row(run.cells(), 4), box_line(" Posició en l'arxiu : 0"));
  EXPECT_EQ(folder.read("analisis.bak"), old_file);
  EXPECT_EQ(lex().total_size(), 0u);
}

TEST_F(edit_command_test, MissingFileStartsOnAnEmptyText) {
  lex().add_fact(wc::adv, "ara");
  choose(edit_item);
  keys().type("sust(\"nou\")");
  end_edit();
  keys().key('s');
  EXPECT_FALSE(run.run());
  EXPECT_EQ(folder.read("analisis.len"), "sust(\"nou\")");
  EXPECT_FALSE(folder.exists("analisis.bak"));
  EXPECT_EQ(table(lex(), wc::sust), (std::vector<std::string>{"nou"}));
  EXPECT_EQ(lex().total_size(), 1u);
}

TEST_F(edit_command_test, MissingFileLeftEmptyWritesNothing) {
  choose(edit_item);
  keys().key(escape_key);
  EXPECT_FALSE(run.run());
  EXPECT_FALSE(question_asked(waits));
  EXPECT_FALSE(folder.exists("analisis.len"));
}

// Only a missing file is edited as an empty text: one that is there but
// cannot be read stops the program before an edit could replace it.
TEST_F(edit_command_test, UnreadableFileIsNotTakenForAnEmptyOne) {
  std::filesystem::create_directory(folder.path() / "analisis.len");
  choose(edit_item);
  keys().key('x');  // for the error report
  const auto result = run.run();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 1);
  EXPECT_EQ(result->error_number, 1002);
  EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "analisis.len"));
  EXPECT_FALSE(folder.exists("analisis.bak"));
}

}  // namespace
}  // namespace zv::testing
