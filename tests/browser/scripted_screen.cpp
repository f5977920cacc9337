// The screen that the scripted back end shows after some keys, for the
// browser tests to compare the page with: the program runs in the current
// folder on the PC codes given as arguments (a character each, or 0 and a
// scan code), and the screen of the last key wait is printed as JSON in the
// form the server sends to its page.
//
//   zv_scripted_screen CODE ...
#include <cstdlib>
#include <iostream>
#include <string>

#include "screens/app.h"
#include "server/web_screen.h"
#include "terminal/scripted_terminal.h"

int main(int argc, char** argv) {
  zv::scripted_terminal term;
  for (int i = 1; i < argc; ++i) {
    const int code = std::atoi(argv[i]);
    if (code == 0 && i + 1 < argc)
      term.extended(static_cast<uint8_t>(std::atoi(argv[++i])));
    else
      term.key(static_cast<uint8_t>(code));
  }
  try {
    zv::run_program(term);
  } catch (const zv::script_exhausted&) {
  }
  zv::session_view view;
  view.cells = term.shown();
  view.cursor_row = term.cursor_row();
  view.cursor_column = term.cursor_column();
  std::cout << zv::screen_json(view) << '\n';
  return 0;
}
