#pragma once
// The program's command line. Without arguments the program is the
// interactive analyser; with them it runs one of the commands below and
// ends with its exit status.
//
//   zorvalen --help | --version
//   zorvalen analyse [OPTION ...] [SENTENCE ...]
//   zorvalen import-apertium [--lexicon FILE]
//   zorvalen init [FOLDER]
//   zorvalen serve [--host ADDRESS] [--port N] [--lexicon FILE] [--sessions N] [--folder DIR]
#include <optional>
#include <string>
#include <vector>

#include "cli/cli_io.h"

namespace zv {

// The exit status of the command that the arguments name, run on the
// process's standard streams; nothing when there are no arguments, so that
// the caller starts the interactive program.
std::optional<int> run_command_line(int argc, char** argv);

// The same on given streams; `args` are the arguments after the program name.
int run_command(const std::vector<std::string>& args, cli_io& io);

extern const char* const program_usage;

}  // namespace zv
