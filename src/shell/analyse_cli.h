#pragma once
// `zorvalen analyse [OPTION ...] [SENTENCE ...]`: analyses sentences as the
// screen does, without asking about unknown words, and prints the words with
// their classes and the tree (text, brackets, json or an svg picture), the
// whole tree or the screen's window, the first reading or all of them.
#include <string>
#include <vector>

#include "analysis/grammar_file.h"
#include "lexicon/lexicon.h"
#include "shell/analysis_bounds.h"
#include "shell/cli_io.h"

namespace zv {

// `args` are the arguments after "analyse". Gives the exit status: 0 when
// every sentence was recognised, 1 when some was not, 2 on bad arguments or
// a bad lexicon file or a file that cannot be written. The server calls it
// too, so that it answers what the command line prints.
int analyse_command_line(const std::vector<std::string>& args, cli_io& io);

// The same with a lexicon that is already loaded and that many callers may
// share at once (it is only read), within the caller's bounds (a bound
// that is reached is told on io.err and leaves the status as it is);
// --lexicon and --output are refused, and --grammar takes only a built-in
// grammar's name. `served` is the grammar without --grammar (nullptr: the
// default one).
int analyse_command_line(const std::vector<std::string>& args, cli_io& io, const lexicon& shared,
                         const analysis_bounds& bounds = command_line_bounds,
                         const grammar* served = nullptr);

extern const char* const analyse_usage;

}  // namespace zv
