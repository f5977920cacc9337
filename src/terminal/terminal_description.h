#pragma once
// What the program asks of a terminal's terminfo description: whether it
// can show the screen at all, and the fixed bytes that give the terminal
// back (terminal_restore.h sends them from a signal handler).
#include <string>

namespace zv {

// False for a description without cursor addressing, or of a printing
// terminal: the screen would come out as one line of frame. True when
// the description is not found: opening the terminal reports that.
bool can_show_screen(const char* term_type, int fd);

struct leaving_sequences {
  // Attributes and colours reset, cursor shown, keypad mode left, and the
  // alternate screen left, or on a terminal without one `clear` too.
  std::string restore;
  // Empty where there is an alternate screen: otherwise clears the drawing.
  std::string clear;
};

// For the terminal that ncurses has open now, with padding expanded.
leaving_sequences leaving_sequences_of_open_terminal();

}  // namespace zv
