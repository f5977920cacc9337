#pragma once
// `zorvalen import-apertium [--lexicon FILE]`: reads the output of the
// Apertium morphological analyser from standard input and appends the new
// (word, class) pairs to the lexicon file.
#include <string>
#include <vector>

#include "cli/cli_io.h"

namespace zv {

// `args` are the arguments after "import-apertium". Gives the exit status.
int import_apertium_command(const std::vector<std::string>& args, cli_io& io);

extern const char* const import_apertium_usage;

}  // namespace zv
