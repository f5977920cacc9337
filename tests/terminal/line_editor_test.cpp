// The one-line input: its keys, its limit and its shared memory of the
// last accepted line.
#include "terminal/line_editor.h"

#include <gtest/gtest.h>

#include "support/program_run.h"
#include "terminal/pc_keys.h"
#include "terminal/scripted_terminal.h"

namespace zv {
namespace {

namespace s = pc::scan;

// A stroke: a character, or an extended key given as 0x100 + scan code.
constexpr int X(uint8_t scan) { return 0x100 + scan; }
// The control code of a capital letter: C('S') is 19.
constexpr int C(char letter) { return letter - 'A' + 1; }

// One editing run: the strokes typed and the line that read_line must give, nullopt when the input
// is given up. The name becomes part of the test's name, so it must be unique and hold no spaces
// or signs.
struct edit_case {
  const char* name;
  std::vector<int> strokes;
  std::optional<std::string> expected;
};

class LineEditor : public ::testing::TestWithParam<edit_case> {};

// Values from 0x100 up are sent as extended keys, lower ones as they are. This keeps a scan code
// such as 75 apart from the character with the same number.
void feed(scripted_terminal& term, const std::vector<int>& strokes) {
  for (const int k : strokes) {
    if (k >= 0x100)
      term.extended(static_cast<uint8_t>(k - 0x100));
    else
      term.key(static_cast<uint8_t>(k));
  }
}

TEST_P(LineEditor, EditsAtTheCursor) {
  scripted_terminal term;
  console con(term);
  con.open_window(1, 0x0E, 0x1E, "", 0, 0, 25, 80);
  line_editor lines;
  feed(term, GetParam().strokes);
  EXPECT_EQ(lines.read_line(con), GetParam().expected);
}

// In CtrlACtrlFStepEight the cursor stands at 20 after the letters. Ctrl-A takes it to 12, where 1
// goes in; two more take it from 13 to 5 and then 0, for the 2. Ctrl-F goes from 1 to 9, for the
// 3, and three more stop at the end, 23, for the 4. CtrlQSD shows that the letter after Ctrl-Q may
// be small or capital.
INSTANTIATE_TEST_SUITE_P(
    Keys, LineEditor,
    ::testing::Values(
        edit_case{"Enter", {'a', 'b', 13}, "ab"}, edit_case{"F10", {'a', X(s::f(10))}, "a"},
        edit_case{"EmptyEnter", {13}, ""}, edit_case{"Esc", {'a', 27}, std::nullopt},
        edit_case{"CtrlZAccepts", {'a', 26}, "a"},
        edit_case{"CtrlZOnEmptyFails", {26}, std::nullopt},
        edit_case{"LeftInserts", {'a', 'c', X(s::left), 'b', 13}, "abc"},
        edit_case{"CtrlSCtrlD", {'a', 'c', C('S'), C('S'), C('D'), 'b', 13}, "abc"},
        edit_case{"LeftStopsAtStart", {'b', X(s::left), X(s::left), 'a', 13}, "ab"},
        edit_case{"RightStopsAtEnd", {'a', X(s::right), 'b', 13}, "ab"},
        edit_case{"HomeEnd", {'b', X(s::home), 'a', X(s::end), 'c', 13}, "abc"},
        edit_case{"CtrlQSD", {'b', C('Q'), 's', 'a', C('Q'), 'D', 'c', 13}, "abc"},
        edit_case{"CtrlLeftEight",
                  {'1', '2', '3', '4', '5', '6', '7', '8', '9', X(s::ctrl_left), 'x', 13},
                  "1x23456789"},
        edit_case{"CtrlALeftCtrlFRight",
                  {'1', '2', '3', X(s::home), C('F'), 'x', C('A'), 'y', 13},
                  "y123x"},
        edit_case{"Backspace", {'a', 'b', 8, 'c', 13}, "ac"},
        // Twenty characters: Ctrl-A and Ctrl-F move eight at a time, and
        // stop at the ends.
        edit_case{"CtrlACtrlFStepEight",
                  {'a',    'b',    'c', 'd',    'e', 'f',    'g',    'h',    'i', 'j',    'k',
                   'l',    'm',    'n', 'o',    'p', 'q',    'r',    's',    't', C('A'), '1',
                   C('A'), C('A'), '2', C('F'), '3', C('F'), C('F'), C('F'), '4', 13},
                  "2abcdefgh3ijkl1mnopqrst4"},
        edit_case{"BackspaceAtStart", {'a', X(s::home), 8, 13}, "a"},
        edit_case{"DelAndCtrlG", {'a', 'b', 'c', X(s::home), X(s::del), C('G'), 13}, "c"},
        edit_case{"CtrlQY", {'a', 'b', 'c', X(s::left), X(s::left), C('Q'), 'y', 13}, "a"},
        edit_case{"CtrlBackspace", {'a', 'b', 127, 'c', 13}, "c"},
        edit_case{"CtrlY", {'a', 'b', C('Y'), 13}, ""},
        edit_case{"OtherExtendedIgnored", {'a', X(s::up), X(s::f(1)), X(s::pgdn), 13}, "a"},
        edit_case{"MiddleDotAndHighCodesAsTyped",
                  {'l', 0xFA, 'l', 0xFB, 0xFC, 0xFD, 13},
                  "l\xFAl\xFB\xFC\xFD"},
        edit_case{"ControlCharactersInserted", {3, 9, 13}, "\x03\t"}),
    [](const auto& p) { return p.param.name; });

// The last three characters are dropped, and Enter still accepts the line.
TEST(LineEditorLimit, StopsAt127Characters) {
  scripted_terminal term;
  console con(term);
  con.open_window(1, 0x0E, 0x1E, "", 0, 0, 25, 80);
  line_editor lines;
  term.type(std::string(130, 'x')).key(13);
  EXPECT_EQ(lines.read_line(con), std::string(127, 'x'));
}

TEST(LineEditorMemory, F8BringsBackTheRestOfTheLastAcceptedLine) {
  scripted_terminal term;
  console con(term);
  con.open_window(1, 0x0E, 0x1E, "", 0, 0, 25, 80);
  // One editor serves all the reads below, since the remembered line is kept between them. The
  // strokes for all five are queued first, and each read takes its own up to Enter or Esc.
  line_editor lines;
  term.type("el meu avi").key(13);
  term.extended(s::f(8)).key(13);                          // the whole line
  // The cursor is at 2, so F8 adds the remembered line from there on, " meu avi". The result is
  // then the line remembered.
  term.type("un").extended(s::f(8)).key(13);               // the rest from the cursor on
  term.type("el meu avi gran").extended(s::f(8)).key(27);  // not longer: nothing; Esc keeps memory
  term.extended(s::f(8)).key(13);
  EXPECT_EQ(lines.read_line(con), "el meu avi");
  EXPECT_EQ(lines.read_line(con), "el meu avi");
  EXPECT_EQ(lines.read_line(con), "un meu avi");
  EXPECT_EQ(lines.read_line(con), std::nullopt);
  EXPECT_EQ(lines.read_line(con), "un meu avi");
}

TEST(LineEditorScreen, EchoesAtTheCursorAndBlanksDeletedCharacters) {
  scripted_terminal term;
  console con(term);
  con.open_window(1, 0x0E, 0x1E, "", 0, 0, 25, 80);
  con.set_cursor(6, 5);
  // Puts a character where the typing will start, so that the echo is seen to replace it.
  con.write_char('?');
  con.set_cursor(6, 5);
  line_editor lines;
  term.type("abc").key(8).key(8);
  // The script holds no Enter, so the read ends by script_exhausted and the screen is left as it
  // was in the middle of editing.
  try {
    lines.read_line(con);
  } catch (const script_exhausted&) {
  }
  // The frame moves window position 6, 5 to screen position 7, 6. The two deleted characters must
  // be blanks, and the cursor stands just after the a.
  EXPECT_TRUE(testing::text_at(con.cells(), 7, 6, "a  ", 0x0E));
  EXPECT_EQ(term.cursor_column(), 7);
}

}  // namespace
}  // namespace zv
