#pragma once
// The lexicon file as the command-line commands read it: a bad line is
// reported with the same three values as the screen's load-error report
// (the line, the characters of it read, the position of its start).
#include <ostream>
#include <string>

#include "base/errors.h"
#include "lexicon/lexicon.h"

namespace zv {

// Appends the words of `path` to `lex`. On any error, out of memory too,
// writes its report to `err` and gives false; `lex` then holds the words
// read before the error.
bool load_lexicon_for_cli(lexicon& lex, const std::string& path, std::ostream& err);

// "zorvalen: PATH: error N: TEXT (CAUSE)" for a run-time error of the file
// services; the cause is what the error says beyond the path, left out
// when it says nothing more.
void report_file_error(std::ostream& err, const std::string& path, const runtime_error& e);

// "zorvalen: error N: TEXT (CAUSE)", for an error that concerns no file.
void report_error(std::ostream& err, const runtime_error& e);

}  // namespace zv
