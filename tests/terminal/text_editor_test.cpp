// The full-screen editor: its keys as edits of a text, and what it shows.
#include "terminal/text_editor.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "grid/cp437.h"
#include "support/program_run.h"
#include "support/screen_dump.h"
#include "terminal/pc_keys.h"
#include "terminal/scripted_terminal.h"

namespace zv {
namespace {

using testing::row_text;
using testing::text_at;
namespace scan = pc::scan;

// Window 2's text area: 21 rows x 76 columns from screen row 2, column 2;
// the text shows on its first 20 rows and the status line on the last.
constexpr int top = 2, left = 2, text_rows = 20, columns = 76, status_row = top + text_rows;

using script = std::function<void(scripted_terminal&)>;

// Most tests share one scripted terminal and one console through this fixture. The tests that loop
// over cases build a new pair for each case, so that no queued key, window or mode of one case
// reaches the next.
class TextEditor : public ::testing::Test {
 protected:
  // The window is 23 rows by 78 columns with its corner at 1,1. Its frame takes one cell on each
  // side, which leaves the 21 x 76 that the constants above describe. Change these numbers and the
  // constants together.
  TextEditor() { con.open_window(2, 0x0E, 0x1E, "", 1, 1, 23, 78); }

  // The screen at the key wait after the script's last key.
  const screen& screen_after(const std::string& text, const script& keys) {
    // The keys are queued before the editor starts, since edit_text returns only when the edit is
    // over and nothing could be fed to it in between.
    keys(term);
    // No key here ends the edit. The editor takes every queued key, draws, asks for one more, and
    // that request throws, which freezes the screen in the state to be checked.
    EXPECT_THROW(edit_text(con, text), script_exhausted);
    // The result is a reference and not a copy, so check one screen before calling again: a later
    // edit draws on the same terminal.
    return term.shown();
  }

  // Declared before con, which is built on it: members are initialised in this order and destroyed
  // in reverse.
  scripted_terminal term;
  console con{term};
};

// Each line ends in a line feed, so the editor sees one more, empty, line: lines(50) is L0 to L49
// and a 51st line. The second argument gives the rest of a text after an edited line: lines(20),
// then L20, then lines(29, 21) make up lines(50).
std::string lines(int count, int first = 0) {
  std::string text;
  for (int i = first; i < first + count; ++i) text += "L" + std::to_string(i) + "\n";
  return text;
}

// One row of the table below: the keys are played on the text, F10 is added, and result is what
// edit_text must return. The name only labels a failure.
struct edit_case {
  const char* name;
  std::string text;
  script keys;
  std::string result;
};

// Like the builders after it, this presses nothing yet. It returns a function that queues the key
// when the case runs, and captures by value because the argument is gone by then.
script ext(uint8_t code) {
  return [=](scripted_terminal& t) { t.extended(code); };
}
script typed(std::string cp437) {
  return [=](scripted_terminal& t) { t.type(cp437); };
}
script key(uint8_t code) {
  return [=](scripted_terminal& t) { t.key(code); };
}
// Repeats a whole script, which may itself be made of several keys.
script times(int n, const script& s) {
  return [=](scripted_terminal& t) {
    for (int i = 0; i < n; ++i) s(t);
  };
}
// The steps are copied into a vector because the array behind an initializer_list dies with the
// full expression, while the returned function runs later.
script then(std::initializer_list<script> steps) {
  std::vector<script> all(steps);
  return [=](scripted_terminal& t) {
    for (const auto& s : all) s(t);
  };
}

// Where a key only moves the cursor, the case types an X or Y afterwards: the place where the
// letter lands in the result shows where the cursor was.
TEST_F(TextEditor, KeysEditTheText) {
  const script enter = key(pc::enter), bs = key(pc::backspace), tab = key(pc::tab);
  const script home = ext(scan::home), end = ext(scan::end), del = ext(scan::del),
               ins = ext(scan::ins), up = ext(scan::up), down = ext(scan::down),
               lt = ext(scan::left), rt = ext(scan::right), pgup = ext(scan::pgup),
               pgdn = ext(scan::pgdn), cleft = ext(scan::ctrl_left), cright = ext(scan::ctrl_right),
               chome = ext(scan::ctrl_home), cend = ext(scan::ctrl_end);
  const edit_case cases[] = {
      {"typing inserts at the cursor", "ab", typed("xy"), "xyab"},
      {"typing after End appends", "ab", then({end, typed("c")}), "abc"},
      {"typing into an empty text", "", typed("abc"), "abc"},
      {"Enter splits the line", "abcd", then({rt, rt, enter}), "ab\ncd"},
      {"Enter then types on the new line", "abcd", then({rt, rt, enter, typed("X")}), "ab\nXcd"},
      {"Enter at the end adds a line", "ab", then({end, enter}), "ab\n"},
      {"Enter at the start", "ab", enter, "\nab"},
      {"Backspace deletes before the cursor", "abc", then({end, bs}), "ab"},
      {"Backspace at a line start joins", "ab\ncd", then({down, bs, typed("X")}), "abXcd"},
      {"Backspace at the text start does nothing", "ab", bs, "ab"},
      {"Backspace takes the final line feed away", "ab\n", then({cend, bs}), "ab"},
      {"Del deletes under the cursor", "abc", then({rt, del}), "ac"},
      {"Del at a line end joins", "ab\ncd", then({end, del, typed("X")}), "abXcd"},
      {"Del at the text end does nothing", "ab\ncd", then({cend, del}), "ab\ncd"},
      {"Ins overwrites", "abcd", then({ins, typed("XY")}), "XYcd"},
      {"overwriting past the end extends the line", "ab", then({ins, rt, typed("XYZ")}), "aXYZ"},
      {"Ins twice inserts again", "ab", then({ins, ins, typed("X")}), "Xab"},
      {"Backspace still deletes when overwriting", "abc", then({ins, end, bs}), "ab"},
      {"Ctrl-Right to the next word", "uno dos tres", then({cright, typed("X")}), "uno Xdos tres"},
      {"Ctrl-Right twice", "uno dos tres", then({cright, cright, typed("X")}), "uno dos Xtres"},
      {"Ctrl-Right stops at the line end", "uno dos\ntres", then({times(2, cright), typed("X")}),
       "uno dosX\ntres"},
      {"Ctrl-Right from a line end to the next line", "uno dos\ntres",
       then({times(3, cright), typed("X")}), "uno dos\nXtres"},
      {"Ctrl-Right over punctuation", "sust(\"casa\").", then({cright, typed("X")}),
       "sust(\"Xcasa\")."},
      {"Ctrl-Right keeps accents and l·l in a word", "col·legi això és"_cp,
       then({cright, cright, typed("X")}), "col·legi això Xés"_cp},
      {"Ctrl-Left to the word start", "uno dos tres", then({end, cleft, typed("X")}),
       "uno dos Xtres"},
      {"Ctrl-Left from inside a word", "uno dos tres", then({end, lt, lt, cleft, typed("X")}),
       "uno dos Xtres"},
      {"Ctrl-Left over punctuation", "sust(\"casa\").", then({end, cleft, typed("X")}),
       "sust(\"Xcasa\")."},
      {"Ctrl-Left from a line start to the previous line's end", "ab\ncd",
       then({down, cleft, typed("X")}), "abX\ncd"},
      {"Home goes to the line start", "abc", then({end, home, typed("X")}), "Xabc"},
      {"End goes to the line end", "abc\nde", then({end, typed("X")}), "abcX\nde"},
      {"Ctrl-End goes to the text end", "ab\ncd\nef", then({cend, typed("X")}), "ab\ncd\nefX"},
      {"Ctrl-Home goes to the text start", "ab\ncd\nef", then({cend, chome, typed("X")}),
       "Xab\ncd\nef"},
      {"Left at a line start goes to the previous end", "ab\ncd", then({down, lt, typed("X")}),
       "abX\ncd"},
      {"Right at a line end goes to the next start", "ab\ncd", then({end, rt, typed("X")}),
       "ab\nXcd"},
      {"Left and Right stop at the text ends", "ab", then({lt, cend, rt, typed("X")}), "abX"},
      {"Up and Down keep the column over a short line", "abcdef\nx\nabcdef",
       then({end, down, down, typed("X")}), "abcdef\nx\nabcdefX"},
      {"Down on a short line goes to its end", "abcdef\nx", then({end, down, typed("X")}),
       "abcdef\nxX"},
      {"Up and Down stop at the first and last line", "ab\ncd",
       then({up, typed("X"), down, down, typed("Y")}), "Xab\ncYd"},
      {"PgDn moves the cursor a page", lines(50), then({pgdn, typed("X")}),
       lines(20) + "XL20\n" + lines(29, 21)},
      {"PgDn keeps the column", lines(50), then({end, pgdn, typed("X")}),
       lines(20) + "L2X0\n" + lines(29, 21)},
      {"PgDn stops at the last line", lines(50), then({times(3, pgdn), typed("X")}),
       lines(50) + "X"},
      {"PgUp moves back a page", lines(50), then({pgdn, pgdn, pgup, typed("X")}),
       lines(20) + "XL20\n" + lines(29, 21)},
      {"PgUp stops at the first line", lines(50), then({down, pgup, typed("X")}), "X" + lines(50)},
      {"Tab inserts blanks to the next stop", "ab", tab, "        ab"},
      {"Tab after text", "abc", then({end, tab, typed("X")}), "abc     X"},
      {"Tab on a stop inserts a whole stop", "abcdefgh", then({end, tab, typed("X")}),
       "abcdefgh        X"},
      {"typed bytes are kept, the middle dot too", "", typed("l\xFAl \x80\xA0\xFF\xE1 ~!"),
       "l\xFAl \x80\xA0\xFF\xE1 ~!"},
      {"control characters are not typed", "ab",
       then({key(1), key(31), key(127), key(pc::ctrl_c), typed("X")}), "Xab"},
      {"Ctrl-Z is ignored", "ab", then({key(pc::ctrl_z), typed("X")}), "Xab"},
      {"other keys are ignored", "ab",
       then({ext(scan::f(1)), ext(scan::shift_f(10)), ext(scan::ctrl_f(10)), ext(scan::alt_p),
             ext(scan::ctrl_pgup), ext(scan::shift_tab), typed("X")}),
       "Xab"},
      {"an edit undone gives the same text", "ab", then({typed("X"), bs}), "ab"},
      {"Up and Down over a tab", "\tx\nabcdefghij", then({down, end, up, typed("Y")}),
       "\txY\nabcdefghij"},
      {"a column inside a tab's blanks goes to the tab", "\tx\nabcd",
       then({down, end, up, typed("Y")}), "Y\tx\nabcd"},
  };
  for (const auto& c : cases) {
    scripted_terminal t;
    console k{t};
    k.open_window(2, 0x0E, 0x1E, "", 1, 1, 23, 78);
    c.keys(t);
    // F10 accepts the text, so edit_text returns normally here instead of running out of keys.
    t.extended(scan::f(10));
    EXPECT_EQ(edit_text(k, c.text), c.result) << c.name;
    // A key left over would mean that an earlier key had ended the edit, which the returned text
    // alone might not show.
    EXPECT_EQ(t.keys_left(), 0u) << c.name;
  }
}

// Esc drops every change, and any text, left alone, comes back byte for byte
// whichever key ends the edit.
TEST_F(TextEditor, UneditedTextAndEscGiveTheTextBack) {
  // These are the shapes easily lost on the way through an editor: no text, a final line feed
  // present, missing or doubled, a tab, and bytes such as 0x01 and 0x7F that the keyboard cannot
  // enter but a text may hold.
  const std::string texts[] = {
      "", "\n", "\n\n", "a", "a\n", "a\n\nb\n\n", "\t x\xFA\x01\x7F\xFF", lines(30)};
  for (const auto& text : texts) {
    // Zero marks the Esc round, and the other value is the F10 key's own code.
    for (const uint8_t leave : {scan::f(10), uint8_t{0}}) {
      scripted_terminal t;
      console k{t};
      k.open_window(2, 0x0E, 0x1E, "", 1, 1, 23, 78);
      // Moving about must not count as a change, so both rounds begin with cursor keys only.
      t.extended(scan::down).extended(scan::pgdn).extended(scan::ctrl_end);
      // The Esc round makes real changes first, or it would prove no more than the F10 round does.
      if (leave == 0)
        t.type("typed").key(pc::enter).extended(scan::del).key(pc::escape);
      else
        t.extended(leave);
      EXPECT_EQ(edit_text(k, text), text) << (leave ? "F10 " : "Esc ") << text;
    }
  }
}

TEST_F(TextEditor, ShowsTheTextInTheWindowAttributeAndTheStatusLine) {
  // Set after the window was opened with 0x0E, so the check on every cell shows that the editor
  // draws in the current attribute and not in the one the window began with.
  con.set_window_attr(0x1F);
  // An empty script stops at the first key wait, which shows the opening screen.
  const screen& s = screen_after("uno\n\tdos\n\xFA", [](scripted_terminal&) {});
  const std::string rows[] = {"uno", "        dos", "\xFA", ""};
  for (int r = 0; r < text_rows; ++r) {
    // Only the first four rows have an entry in the array. Those below must be blank, and the test
    // keeps r from indexing past its end.
    const std::string want = r < 4 ? rows[r] : "";
    for (int c = 0; c < columns; ++c) {
      const cell got = s.at(top + r, left + c);
      const auto k = static_cast<std::size_t>(c);
      // Without the cast a signed char would make 0xFA negative, and it would never equal the
      // cell's unsigned value.
      EXPECT_EQ(got.character, k < want.size() ? static_cast<uint8_t>(want[k]) : ' ')
          << r << "," << c;
      EXPECT_EQ(got.attribute, 0x1F) << r << "," << c;
    }
  }
  // The text is in the screen's code page before it is measured, so each accented letter counts as
  // one column. Here 28 and 29 characters leave 19 blanks between the two parts. The subtraction
  // is unsigned, so the parts together must not exceed 76.
  const std::string status = " Línia 1  Columna 1  Inserir"_cp;
  const std::string keys = "F10 Acceptar  Esc Cancel·lar "_cp;
  EXPECT_EQ(row_text(s, status_row, left, columns),
            status + std::string(columns - status.size() - keys.size(), ' ') + keys);
  for (int c = 0; c < columns; ++c) EXPECT_EQ(s.at(status_row, left + c).attribute, 0x70);
  // The terminal counts from the corner of the screen, so the start of the text is at top, left
  // and not at 0, 0.
  EXPECT_EQ(term.cursor_row(), top);
  EXPECT_EQ(term.cursor_column(), left);
}

TEST_F(TextEditor, StatusLineFollowsTheCursorAndTheMode) {
  struct status_case {
    script keys;
    const char* status;
    // Offsets from the corner of the text area, counted from 0, while the status line counts lines
    // and columns from 1.
    int cursor_row, cursor_column;
  };
  // The column shown is the one on the screen and not the byte in the line. On "\tdos" one Right
  // crosses the tab from 0 to 8, shown as 9, and End is at 8 + 3 = 11, shown as 12.
  const status_case cases[] = {
      {ext(scan::end), " Línia 1  Columna 4  Inserir ", 0, 3},
      {then({ext(scan::down), ext(scan::end)}), " Línia 2  Columna 12  Inserir ", 1, 11},
      {then({ext(scan::down), ext(scan::right)}), " Línia 2  Columna 9  Inserir ", 1, 8},
      {ext(scan::ins), " Línia 1  Columna 1  Sobreescriure ", 0, 0},
      {then({ext(scan::ctrl_end), key(pc::enter)}), " Línia 4  Columna 1  Inserir ", 3, 0},
  };
  for (const auto& c : cases) {
    scripted_terminal t;
    console k{t};
    k.open_window(2, 0x0E, 0x1E, "", 1, 1, 23, 78);
    c.keys(t);
    EXPECT_THROW(edit_text(k, "uno\n\tdos\nx"), script_exhausted);
    const std::string want = utf8_to_cp437(c.status);
    // Only the start of the row is compared. The blank that ends each expected text makes sure
    // that the mode's word stops there.
    EXPECT_EQ(row_text(t.shown(), status_row, left, static_cast<int>(want.size())), want);
    EXPECT_EQ(t.cursor_row(), top + c.cursor_row) << c.status;
    EXPECT_EQ(t.cursor_column(), left + c.cursor_column) << c.status;
  }
}

TEST_F(TextEditor, LongLinesScrollSideways) {
  std::string line;
  // The digits repeat every ten columns, so the blank cell after the last one is what settles how
  // far the view has moved.
  for (int i = 0; i < 100; ++i) line += static_cast<char>('0' + i % 10);
  // A second line of another letter shows that the whole view scrolls and not just the line with
  // the cursor.
  const std::string text = line + "\n" + std::string(100, 'b');
  // End puts the cursor after the last character, on the last column.
  const screen& s = screen_after(text, [](scripted_terminal& t) { t.extended(scan::end); });
  // End puts the cursor at column 100. To have it on the last of 76 columns the view starts at 100
  // - 75 = 25, so screen columns 0 to 74 show characters 25 to 99 and the last is blank.
  for (int c = 0; c < columns; ++c) {
    EXPECT_EQ(s.at(top, left + c).character, c < 75 ? line[static_cast<std::size_t>(25 + c)] : ' ')
        << c;
    EXPECT_EQ(s.at(top + 1, left + c).character, c < 75 ? 'b' : ' ') << c;
  }
  EXPECT_EQ(term.cursor_column(), left + columns - 1);
  EXPECT_TRUE(text_at(s, status_row, left, " Línia 1  Columna 101 "));

  // Left within the view leaves it; Home brings the start back.
  const screen& back =
      screen_after(text, [](scripted_terminal& t) { t.extended(scan::left).extended(scan::home); });
  EXPECT_EQ(row_text(back, top, left, columns), line.substr(0, columns));
  EXPECT_EQ(term.cursor_column(), left);
}

TEST_F(TextEditor, ViewScrollsSidewaysOnlyWhenTheCursorLeavesIt) {
  std::string line;
  for (int i = 0; i < 100; ++i) line += static_cast<char>('a' + i % 26);
  const screen& s = screen_after(line, [](scripted_terminal& t) {
    for (int i = 0; i < 80; ++i) t.extended(scan::right);
    for (int i = 0; i < 10; ++i) t.extended(scan::left);
  });
  // Column 80 pushed the view 5 columns on; 70 is inside it again.
  EXPECT_EQ(row_text(s, top, left, columns), line.substr(5, columns));
  // Column 70 less the 5 hidden ones is 65 on the screen; the status line, counting from 1, says
  // 71.
  EXPECT_EQ(term.cursor_column(), left + 65);
  EXPECT_TRUE(text_at(s, status_row, left, " Línia 1  Columna 71 "));
}

TEST_F(TextEditor, ViewScrollsDownAndUpWithTheCursor) {
  const std::string text = lines(50);
  const screen& s = screen_after(text, [](scripted_terminal& t) {
    for (int i = 0; i < 22; ++i) t.extended(scan::down);
  });
  EXPECT_TRUE(text_at(s, top, left, "L3 "));
  EXPECT_TRUE(text_at(s, top + text_rows - 1, left, "L22 "));
  EXPECT_EQ(term.cursor_row(), top + text_rows - 1);

  // A page moves view and cursor together until the view meets the end.
  const screen& page = screen_after(text, [](scripted_terminal& t) { t.extended(scan::pgdn); });
  EXPECT_TRUE(text_at(page, top, left, "L20 "));
  EXPECT_EQ(term.cursor_row(), top);
  const screen& last_page = screen_after(text, [](scripted_terminal& t) {
    t.extended(scan::pgdn).extended(scan::pgdn).extended(scan::up);
  });
  EXPECT_TRUE(text_at(last_page, top, left, "L31 "));
  EXPECT_EQ(term.cursor_row(), top + 8);
  // PgUp takes 20 from both: the cursor goes from 40 to 20 and the view from 31 to 11, which
  // leaves the cursor on row 9.
  const screen& back = screen_after(text, [](scripted_terminal& t) {
    t.extended(scan::pgdn).extended(scan::pgdn).extended(scan::pgup);
  });
  EXPECT_TRUE(text_at(back, top, left, "L11 "));
  EXPECT_EQ(term.cursor_row(), top + 9);

  // At the end the view stops with the last line (the empty one after the
  // final line feed) on the bottom row.
  const screen& end = screen_after(text, [](scripted_terminal& t) { t.extended(scan::ctrl_end); });
  EXPECT_TRUE(text_at(end, top, left, "L31 "));
  EXPECT_TRUE(text_at(end, top + text_rows - 2, left, "L49 "));
  EXPECT_EQ(term.cursor_row(), top + text_rows - 1);
  EXPECT_TRUE(text_at(end, status_row, left, " Línia 51  Columna 1 "));
}

TEST_F(TextEditor, LeavesTheWindowClearedInItsAttribute) {
  term.type("xyz").extended(scan::f(10));
  EXPECT_EQ(edit_text(con, lines(40)), "xyz" + lines(40));
  // The loop goes one row past the text, so that the status line must be wiped too.
  for (int r = 0; r <= text_rows; ++r)
    EXPECT_TRUE(text_at(con.cells(), top + r, left, std::string(columns, ' '), 0x0E)) << r;
  // The console counts from the corner of the window, unlike the terminal's screen positions in
  // the tests above.
  EXPECT_EQ(con.cursor_row(), 0);
  EXPECT_EQ(con.cursor_column(), 0);
  EXPECT_EQ(con.active_window(), 2);
}

// Ten lines cannot fit in this window, so Ctrl-End has to scroll by the window's own size; an
// editor with 20 rows and 76 columns built in would go wrong here.
TEST_F(TextEditor, WorksInASmallerWindow) {
  con.open_window(9, 0x07, 0x1E, "", 5, 5, 6, 12);  // text area 4 x 10
  term.extended(scan::ctrl_end).type("!").extended(scan::f(10));
  EXPECT_EQ(edit_text(con, lines(10)), lines(10) + "!");
  con.remove_window();
}

}  // namespace
}  // namespace zv
