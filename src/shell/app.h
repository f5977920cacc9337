#pragma once
// The interactive program: start-up, the main menu loop, and the report of
// a run-time error that no command caught.
#include "toolkit/terminal.h"

namespace zv {

struct program_result {
  int status = 0;        // the process exit status
  int error_number = 0;  // the run-time error that ended the program, or 0
};

// Runs the program on a terminal until a confirmed exit or an uncaught
// run-time error (whose report it shows and waits on).
program_result run_program(terminal& t);

}  // namespace zv
