// The load-error report in window 3: texts, rows, attributes, the bad
// line, the characters consumed and the file position; the words of the
// lines before the bad one stay loaded.
#include <string>
#include <vector>

#include "screens/file_command_run.h"
#include "screens/file_commands.h"

namespace zv::testing {
namespace {

using wc = word_class;

struct report_case {
  const char* name;
  std::string file;
  std::string bad_line;  // as the report shows it (UTF-8)
  int consumed;
  const char* position;  // as write_real prints it
  std::size_t words_kept;
};

void PrintTo(const report_case& c, std::ostream* os) { *os << c.name; }

class load_error_report_test : public file_command_run,
                               public ::testing::WithParamInterface<report_case> {};

const std::vector<report_case> report_cases = {
    {"BadClassOnTheFirstLine", "Sust(\"avi\")\r\nverb(\"agafa\")\r\n", "Sust(\"avi\")", 4, "0", 0},
    {"BlankBeforeTheQuoteOnTheThirdLine",
     "sust(\"avi\")\r\nverb(\"agafa\")\r\nverb( \"menja\")\r\nadj(\"bo\")\r\n", "verb( \"menja\")",
     5, "26", 2},
    {"NoParenthesisAfterTheClass", "adv(\"ara\")\nsust,\"x\")\n", "sust,\"x\")", 5, "11", 1},
    {"BlankBeforeTheClosingParenthesis", "adj(\"bo\" )\n", "adj(\"bo\" )", 9, "0", 0},
    {"WordNotClosedOnItsLine", "sust(\"avi\nverb(\"x\")\n", "sust(\"avi", 10, "0", 0},
    {"EmptyLineInTheMiddle", "sust(\"avi\")\r\n\r\nadj(\"bo\")\r\n", "", 0, "12", 1},
    {"LeadingBlank", "sust(\"a\")\n sust(\"b\")\n", " sust(\"b\")", 5, "10", 1},
    {"LoneCtrlZOnTheLastLine", "sust(\"avi\")\r\n\x1a", "\x1a", 1, "12", 1},
};

TEST_P(load_error_report_test, ReportInWindowThree) {
  const report_case& c = GetParam();
  folder.write("analisis.len", c.file);
  choose(load_item);
  keys().key('x');
  EXPECT_FALSE(run.run());
  ASSERT_EQ(waits.size(), 3u);  // menu, report, menu
  const screen& s = waits[1];
  EXPECT_EQ(box_row(s, 0), box_line("      VOCABULARI NO CARREGAT"));
  EXPECT_EQ(box_row(s, 1), box_line("      Error/s en l'arxiu "));
  EXPECT_EQ(box_row(s, 2), box_line(" En :  " + c.bad_line));
  EXPECT_EQ(box_row(s, 3), box_line(" Línia : " + std::to_string(c.consumed)));
  EXPECT_EQ(box_row(s, 4), box_line(std::string(" Posició en l'arxiu : ") + c.position));
  EXPECT_EQ(box_row(s, 5), box_line(" Prémer qualsevol tecla"));
  EXPECT_EQ(box_row(s, 6), box_line(""));
  EXPECT_EQ(box_row(s, 7), box_line(""));
  // The box is cleared in yellow on blue before the text turns bright white.
  const std::vector<int> text_lengths = {28,
                                         25,
                                         7 + static_cast<int>(utf8_to_cp437(c.bad_line).size()),
                                         9 + static_cast<int>(std::to_string(c.consumed).size()),
                                         22 + static_cast<int>(std::string(c.position).size()),
                                         23};
  for (int r = 0; r < box_rows; ++r) {
    const int written = r < 6 ? text_lengths[static_cast<std::size_t>(r)] : 0;
    EXPECT_TRUE(attributes_are(s, box_top + r, box_left, written, 0x1F)) << r;
    EXPECT_TRUE(attributes_are(s, box_top + r, box_left + written, box_columns - written, 0x1E))
        << r;
  }
  EXPECT_EQ(keys().beeps(), 1);
  EXPECT_EQ(lex().total_size(), c.words_kept);
  EXPECT_TRUE(menu_shown(run.cells()));
}

INSTANTIATE_TEST_SUITE_P(Files, load_error_report_test, ::testing::ValuesIn(report_cases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(load_error_report_test, WordsBeforeTheBadLineStayInOrder) {
  folder.write("analisis.len",
               "sust(\"avi\")\r\nverb(\"agafa\")\r\nverb( \"menja\")\r\nadj(\"bo\")\r\n");
  lex().add_fact(wc::sust, "casa");
  choose(load_item);
  keys().key('x');
  EXPECT_FALSE(run.run());
  EXPECT_EQ(table(lex(), wc::sust), (std::vector<std::string>{"casa", "avi"}));
  EXPECT_EQ(table(lex(), wc::verb), (std::vector<std::string>{"agafa"}));
  EXPECT_TRUE(table(lex(), wc::adj).empty());
}

// The cells of a text written from the top-left of the box, 38 to a row.
std::vector<std::string> wrapped(const std::string& text) {
  std::vector<std::string> rows;
  for (std::size_t i = 0; i < text.size(); i += box_columns)
    rows.push_back(box_line(text.substr(i, box_columns)));
  return rows;
}

TEST_F(load_error_report_test, LongLineWraps) {
  const std::string line = "sust(\"" + std::string(50, 'a') + "\"x)";  // 59 characters
  folder.write("analisis.len", line + "\r\n");
  choose(load_item);
  EXPECT_FALSE(run.run());
  const screen& s = run.cells();
  const auto en = wrapped(" En :  " + line);
  ASSERT_EQ(en.size(), 2u);
  EXPECT_EQ(box_row(s, 0), box_line("      VOCABULARI NO CARREGAT"));
  EXPECT_EQ(box_row(s, 2), en[0]);
  EXPECT_EQ(box_row(s, 3), en[1]);
  EXPECT_EQ(box_row(s, 4), box_line(" Línia : 58"));
  EXPECT_EQ(box_row(s, 5), box_line(" Posició en l'arxiu : 0"));
  EXPECT_EQ(box_row(s, 6), box_line(" Prémer qualsevol tecla"));
  EXPECT_TRUE(attributes_are(s, box_top + 2, box_left, box_columns, 0x1F));
}

TEST_F(load_error_report_test, LongerLineScrollsTheBox) {
  // " En :  " and the line fill four rows, so the last text needs a ninth
  // row and the first one scrolls out.
  const std::string line = "sust(\"" + std::string(124, 'a') + "\"x)";  // 133 characters
  folder.write("analisis.len", "adv(\"ara\")\n" + line + "\n");
  choose(load_item);
  EXPECT_FALSE(run.run());
  const screen& s = run.cells();
  const auto en = wrapped(" En :  " + line);
  ASSERT_EQ(en.size(), 4u);
  EXPECT_EQ(box_row(s, 0), box_line("      Error/s en l'arxiu "));
  for (int r = 0; r < 4; ++r) EXPECT_EQ(box_row(s, 1 + r), en[static_cast<std::size_t>(r)]);
  EXPECT_EQ(box_row(s, 5), box_line(" Línia : 132"));
  EXPECT_EQ(box_row(s, 6), box_line(" Posició en l'arxiu : 11"));
  EXPECT_EQ(box_row(s, 7), box_line(" Prémer qualsevol tecla"));
  // The row that scrolled in is blank in the bright white of the text.
  EXPECT_TRUE(attributes_are(s, box_top + 7, box_left, box_columns, 0x1F));
  EXPECT_EQ(keys().cursor_row(), box_top + 7);
  EXPECT_EQ(keys().cursor_column(), box_left + 23);
}

// The position is a whole number, shown as the report always showed its
// real number: past a million characters in its short form.
TEST_F(load_error_report_test, LargePositionIsShownInShortForm) {
  run.app().start_up();
  keys().key('x');
  EXPECT_TRUE(report_load_error(run.app().con(), 1107, {"Sust(\"x\")", 4, 1234567}));
  EXPECT_EQ(box_row(run.cells(), 4), box_line(" Posició en l'arxiu : 1.23457e+06"));
}

// Out of memory has no line to show: its number and text, then the key.
TEST_F(load_error_report_test, OutOfMemoryShowsItsNumber) {
  run.app().start_up();
  show_one_moment(run.app().con());
  keys().key('x');
  EXPECT_TRUE(report_load_error(run.app().con(), 1004, {}));
  const screen& s = run.cells();
  EXPECT_EQ(box_row(s, 0), box_line("      VOCABULARI NO CARREGAT"));
  EXPECT_EQ(box_row(s, 1), box_line("      Error 1004: memòria insuficient"));
  EXPECT_EQ(box_row(s, 2), box_line(" Prémer qualsevol tecla"));
  for (int r = 3; r < box_rows; ++r) EXPECT_EQ(box_row(s, r), box_line("")) << r;
  const std::vector<int> text_lengths = {28, 37, 23};
  for (int r = 0; r < box_rows; ++r) {
    const int written = r < 3 ? text_lengths[static_cast<std::size_t>(r)] : 0;
    EXPECT_TRUE(attributes_are(s, box_top + r, box_left, written, 0x1F)) << r;
    EXPECT_TRUE(attributes_are(s, box_top + r, box_left + written, box_columns - written, 0x1E))
        << r;
  }
  EXPECT_EQ(keys().beeps(), 1);
  EXPECT_EQ(keys().keys_left(), 0u);
}

TEST_F(load_error_report_test, OnlySyntaxErrorsAreReported) {
  run.app().start_up();
  folder.write("analisis.len", "Verb(\"x\")\n");  // a short bad line to report
  keys().key('x');
  EXPECT_FALSE(load_command(run.app().con(), lex()));
  const screen before = run.cells();
  for (const int code : {1002, 1028, 1100, 1110, 0}) {
    EXPECT_FALSE(report_load_error(run.app().con(), code, {"Verb(\"x\")", 4, 0})) << code;
    EXPECT_EQ(run.cells(), before) << code;
  }
  for (const int code : {1101, 1105, 1109}) {
    keys().key('x');
    EXPECT_TRUE(report_load_error(run.app().con(), code, {"Verb(\"x\")", 4, 0})) << code;
    EXPECT_EQ(box_row(run.cells(), 0), box_line("      VOCABULARI NO CARREGAT")) << code;
  }
  EXPECT_EQ(keys().beeps(), 4);
  EXPECT_EQ(keys().keys_left(), 0u);
}

}  // namespace
}  // namespace zv::testing
