#include "cli/command_line.h"
#include "screens/interactive_main.h"

// Without arguments the program is the interactive analyser; with them it
// runs one command of the command line.
int main(int argc, char** argv) {
  if (const auto status = zv::run_command_line(argc, argv)) return *status;
  return zv::run_interactive();
}
