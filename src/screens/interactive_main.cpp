/*
 * Refuses to start unless standard input and output are both terminals, then runs the program or
 * the key echo and turns its result into an exit status. The terminal object lives only inside the
 * try block, so messages to standard error come after its destructor has run.
 */
#include "screens/interactive_main.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>

#include "base/errors.h"
#include "grid/cp437.h"
#include "screens/app.h"
#include "screens/key_echo.h"
#include "terminal/ncurses_terminal.h"
#include "terminal/terminal_signals.h"

namespace zv {
namespace {

bool key_echo_requested() {
  const char* value = std::getenv("ZORVALEN_KEY_ECHO");
  // Exactly "1" is needed: unset, empty or "01" all start the normal program.
  return value != nullptr && std::strcmp(value, "1") == 0;
}

}  // namespace

int run_interactive() {
  if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
    std::fputs("zorvalen: cal un terminal a l'entrada i a la sortida\n", stderr);
    return 1;
  }
  // Before the terminal opens, so that ncurses leaves these signals to us.
  install_restoring_handlers(&ncurses_terminal::restore_open_terminal);
  program_result result;
  try {
    ncurses_terminal term;
    result = key_echo_requested() ? run_key_echo(term) : run_program(term);
    term.close();
  } catch (const std::exception& e) {
    // The terminal's destructor has given the screen back by now.
    std::fprintf(stderr, "zorvalen: %s\n", e.what());
    return 1;
  }
  // An error number paired with status 0 still exits with 1.
  if (result.error_number != 0) {
    std::fprintf(stderr, "zorvalen: error %d: %s\n", result.error_number,
                 cp437_to_utf8(error_text(result.error_number)).c_str());
    return result.status != 0 ? result.status : 1;
  }
  std::fputs("\n\n", stdout);
  std::fflush(stdout);
  return result.status;
}

}  // namespace zv
