// What the program asks of a terminal's description before it takes the
// terminal over, and the bytes it prepares for giving it back.
#include "terminal/terminal_description.h"

#define NCURSES_NOMACROS
#include <curses.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace zv {
namespace {

TEST(TerminalDescription, OnlyTerminalsThatPlaceTheCursorCanShowTheScreen) {
  const int fd = open("/dev/null", O_WRONLY);
  ASSERT_GE(fd, 0);
  const struct {
    const char* term;
    bool usable;
  } cases[] = {
      {"dumb", false},
      {"vt100", true},
      {"xterm", true},
      {"tmux-256color", true},
      {"screen", true},
      // Not found: opening the terminal reports that, as it always has.
      {"no-such-terminal-zv", true},
  };
  for (const auto& c : cases) EXPECT_EQ(can_show_screen(c.term, fd), c.usable) << c.term;
  close(fd);
}

leaving_sequences leaving(const char* term) {
  FILE* out = std::fopen("/dev/null", "w");
  FILE* in = std::fopen("/dev/null", "r");
  SCREEN* s = newterm(term, out, in);
  leaving_sequences found;
  if (s != nullptr) {
    set_term(s);
    found = leaving_sequences_of_open_terminal();
    endwin();
    delscreen(s);
  }
  std::fclose(out);
  std::fclose(in);
  return found;
}

TEST(TerminalDescription, TheAlternateScreenIsLeftOrTheDrawingCleared) {
  const leaving_sequences xterm = leaving("xterm");
  EXPECT_NE(xterm.restore.find("\033[?1049l"), std::string::npos);
  EXPECT_NE(xterm.restore.find("\033[?25h"), std::string::npos);  // the cursor shown
  EXPECT_EQ(xterm.clear, "");

  const leaving_sequences vt100 = leaving("vt100");
  EXPECT_EQ(vt100.restore.find("\033[?1049"), std::string::npos);
  EXPECT_EQ(vt100.clear.substr(0, 6), "\033[H\033[J");
  EXPECT_TRUE(vt100.restore.ends_with(vt100.clear));
  // Padding is expanded, not sent as text.
  EXPECT_EQ(vt100.restore.find('$'), std::string::npos);
}

}  // namespace
}  // namespace zv
