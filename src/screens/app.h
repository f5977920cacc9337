#pragma once
// The interactive program: start-up, the main menu loop with its dispatch,
// the exit command, and the report of a run-time error that no command
// caught.
#include <optional>
#include <string>
#include <vector>

#include "lexicon/lexicon.h"
#include "terminal/console.h"
#include "terminal/line_editor.h"
#include "terminal/terminal.h"

namespace zv {

struct program_result {
  int status = 0;        // the process exit status
  int error_number = 0;  // the run-time error that ended the program, or 0
};

const std::vector<std::string>& main_menu_items();

class application {
 public:
  explicit application(terminal& t);

  // Start-up, then the main menu loop until a confirmed exit or an
  // uncaught run-time error, whose report it shows and waits on.
  program_result run();

  console& con() { return con_; }
  lexicon& lex() { return lex_; }
  line_editor& lines() { return lines_; }

  // The loop's parts, reachable for tests.
  void start_up();
  // Until a confirmed exit; gives the exit status.
  int main_menu_loop();
  bool run_command(int item);
  // Asks whether to leave; a yes closes the windows and ends the loop.
  bool exit_command();

 private:
  void report_error(int number);

  std::optional<int> exit_status_;  // set by a confirmed exit

  console con_;
  lexicon lex_;
  line_editor lines_;
};

// Runs the program on a terminal.
program_result run_program(terminal& t);

}  // namespace zv
