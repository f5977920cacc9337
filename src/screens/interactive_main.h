#pragma once
// The interactive program on the real terminal, from taking the terminal
// over to giving it back, with the exit status for main.

namespace zv {

// Runs the program on the terminal of standard input and output. After a
// confirmed exit it writes the two closing line feeds on the restored
// screen; after a run-time error, "zorvalen: error N: text" on standard
// error. With ZORVALEN_KEY_ECHO=1 in the environment it runs the key echo
// (key_echo.h) instead.
int run_interactive();

}  // namespace zv
