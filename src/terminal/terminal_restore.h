#pragma once
// Giving the terminal back from a signal handler. Only write(2) and
// tcsetattr are safe there (endwin() is not), so everything is prepared
// while the terminal opens: the modes it had, and the bytes that undo what
// the program set (attributes, hidden cursor, keypad mode, the alternate
// screen, or the drawing itself where there is no alternate screen).
#include <termios.h>

#include <string_view>

namespace zv {

// Keeps `modes` and `bytes` for terminal `fd`. The bytes are cut at 512.
void arm_terminal_restore(int fd, const termios& modes, std::string_view bytes);

// The terminal has been given back the ordinary way: a signal must not
// touch it again.
void disarm_terminal_restore();

// Safe in a signal handler: writes the bytes, then sets the modes back,
// once per arming; does nothing when disarmed.
void restore_terminal_now();

}  // namespace zv
