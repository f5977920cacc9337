#pragma once
// One sentence of `zorvalen analyse --grammar G` for a grammar other than
// the default one: its parses as trees of that grammar, drawn whole by the
// general layout (text; svg, the first reading), in brackets or in JSON
// (with the drawing's rows). The default grammar goes through
// sentence_printer, unchanged.
#include <ostream>
#include <string>

#include "analysis/grammar_file.h"
#include "analysis/grammar_tree.h"
#include "lexicon/lexicon.h"
#include "service/analysis_bounds.h"
#include "service/output_sink.h"
#include "service/sentence_printer.h"

namespace zv {

// [O [SN [Det la] [N nena]] [SV balla]]: a phrase as its label (blanks
// trimmed; the root's too) and its parts, a word with a leaf label as
// [LABEL word], a word without one bare, a phrase that took no word left
// out; words in UTF-8 with [, ] and \ after a backslash.
std::string grammar_brackets(const grammar_tree& t);

class grammar_printer {
 public:
  grammar_printer(const lexicon& lex, const grammar& g, const print_options& o)
      : lex_(lex), grammar_(g), options_(o) {}

  // As sentence_printer::print.
  bool print(const sentence_job& job, long number, output_sink& out, work_watch& watch,
             const note_sink& notes) const;

 private:
  const lexicon& lex_;
  const grammar& grammar_;
  print_options options_;
};

}  // namespace zv
