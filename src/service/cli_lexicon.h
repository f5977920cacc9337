#pragma once
// The lexicon file as the command-line commands and the server read it: a
// bad line is reported with the same three values as the screen's
// load-error report (the line, the characters of it read, the position of
// its start).
#include <ostream>
#include <string>

#include "base/errors.h"
#include "lexicon/lexicon.h"

namespace zv {

// Appends the words of `path` to `lex`. On any error, out of memory too,
// gives it (lexicon_line, or file with `file` set to `path`); `lex` then
// holds the words read before the error.
attempt load_lexicon_file(lexicon& lex, const std::string& path);

// The report of a file error or a lexicon_line error, as the commands
// write it on standard error: for a file error "zorvalen: FILE: error N:
// TEXT (CAUSE)", where the cause is what the error says beyond the path,
// left out when it says nothing more; without a file, "zorvalen: error N:
// TEXT (CAUSE)".
void write_file_error(std::ostream& err, const error& e);

// load_lexicon_file, its error written to `err`; gives whether it loaded.
bool load_lexicon_for_cli(lexicon& lex, const std::string& path, std::ostream& err);

// write_file_error for a run-time error met at `path`, and for one that
// concerns no file.
void report_file_error(std::ostream& err, const std::string& path, const runtime_error& e);
void report_error(std::ostream& err, const runtime_error& e);

}  // namespace zv
