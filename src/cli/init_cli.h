#pragma once
// `zorvalen init [FOLDER]`: makes FOLDER (default: the current folder) a
// working folder by copying the shipped lexicon, help and tutorial into it,
// never over a file that is there already.
#include <string>
#include <vector>

#include "cli/cli_io.h"

namespace zv {

// `args` are the arguments after "init". Gives the exit status.
int init_command(const std::vector<std::string>& args, cli_io& io);

extern const char* const init_usage;

}  // namespace zv
