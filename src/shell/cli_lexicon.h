#pragma once
// The lexicon file as the command-line commands read it: a bad line is
// reported with the same three values as the screen's load-error report
// (the line, the characters of it read, the position of its start).
#include <ostream>
#include <string>

#include "lexicon/lexicon.h"

namespace zv {

// Appends the words of `path` to `lex`. On any error writes its report to
// `err` and gives false; `lex` then holds the words read before the error.
bool load_lexicon_for_cli(lexicon& lex, const std::string& path, std::ostream& err);

// "zorvalen: PATH: error N: TEXT" for a run-time error of the file services.
void report_file_error(std::ostream& err, const std::string& path, int number);

}  // namespace zv
