#pragma once
// One analysis request, as the command line and the server's API ask it:
// sentences (or running text) in, each sentence written in its format as
// soon as it is made, and a summary or an error out. The faces only read
// their input into an analysis_request and print what comes back; neither
// calls the other.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/grammar_file.h"
#include "base/errors.h"
#include "lexicon/lexicon.h"
#include "service/analysis_bounds.h"
#include "service/output_sink.h"
#include "service/sentence_printer.h"

namespace zv {

// The pieces of an input read on demand, so that a huge input costs no more
// than its longest piece: lines, or for running text pieces of lines that
// end with sentences.
class input_source {
 public:
  virtual ~input_source() = default;
  // The next piece into `raw`, with `cut` when it was longer than
  // max_sentence_bytes and only its start was kept; false at the end.
  virtual result<bool> next(std::string& raw, bool& cut) = 0;
};

// --all without a count: at most this many readings.
inline constexpr std::size_t default_reading_count = 20;

struct analysis_request {
  // The sentences, or the pieces of running text; when there are none, the
  // pieces of `input` (an empty piece is skipped).
  std::vector<std::string> sentences;
  input_source* input = nullptr;
  bool running_text = false;  // sentences end at . ! ? and line ends
  output_format format = output_format::text;
  bool screen = false;                        // the screen's window, cut as the screen cuts
  std::optional<std::size_t> all;             // every reading, at most this many
  bool colour = false;                        // the output takes ANSI colours
  picture_theme theme = picture_theme::dark;  // svg's colours: the screen's, or light
  std::string output_folder;                  // each sentence in a file of its own there
  // The grammar: nullptr (or the default grammar itself) for the program's
  // own analysis and drawing.
  const grammar* chosen_grammar = nullptr;
  // Sentences analysed side by side on this many threads, and printed in
  // their order as one thread prints them. More than one takes the lexicon
  // as no one else's meanwhile (its index is brought up to date first), and
  // is one while a bound of the run is set (run_cells, run_time: what one
  // sentence may use depends on what those before it used).
  unsigned jobs = 1;
};

// The jobs that --jobs gives by default: the cores this process may run
// on, or one while the address space is limited.
unsigned default_jobs();
// `asked` jobs, or one while the address space is limited.
unsigned jobs_within_limits(unsigned asked);

// Of a batch on `jobs` threads, at most this many sentences are read and
// not yet printed.
std::size_t sentences_in_flight(unsigned jobs);

struct analysis_summary {
  bool all_recognised = true;
};

// Analyses the request's sentences one by one with `lex` within `bounds`:
// each is written to `out` (or to its file in the output folder) as it is
// made, and a bound it reaches is told to `notes`. Errors: bad_format is
// never one of them (the request holds a format); svg_takes_one_sentence,
// folder_not_made, input_unreadable, output_not_written.
result<analysis_summary> analyse(const analysis_request& request, const lexicon& lex,
                                 const analysis_bounds& bounds, output_sink& out,
                                 const note_sink& notes);

// The names of the formats, as --format and the API's format take them.
inline constexpr std::string_view format_names[] = {"text", "brackets", "json",
                                                    "svg",  "qtree",    "forest"};
// The format of a name of format_names; bad_format otherwise.
result<output_format> format_named(std::string_view name);

// The words of an error of the analysis (its kinds above, bad_format and
// lexicon_and_output_fixed), as the command line prints them after
// "zorvalen analyse: " and the API answers them.
std::string analysis_error_text(const error& e);

}  // namespace zv
