#pragma once
// One sentence of `zorvalen analyse` in its format (text, brackets, json or
// svg), written as its readings are drawn: each reading is drawn, written
// and dropped before the next is looked for, so that memory holds one
// drawing at a time however many readings are asked for (an svg picture
// of several readings, whose size comes first, measures them all first).
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "analysis/running_text.h"
#include "lexicon/lexicon.h"
#include "service/analysis_bounds.h"
#include "service/output_sink.h"
#include "service/svg_palette.h"

namespace zv {

// The screen's line holds at most 127 characters, so at most 127 words;
// lines of standard input can be far longer, and the search's chart grows
// with the square of the words. Longer sentences are refused, not analysed.
inline constexpr std::size_t max_sentence_words = 1000;
// A sentence is read up to this many bytes, so that one huge line costs no
// more memory than this: 1,000 words of ordinary length take some 7 KB, and
// even 1,000 words of 64 letters fit. A longer one is refused as too long
// without being held.
inline constexpr std::size_t max_sentence_bytes = std::size_t{64} << 10;

// The screen's window, where the screen draws the tree (--screen).
inline constexpr int screen_window_rows = 23;
inline constexpr int screen_window_columns = 78;

enum class output_format { text, brackets, json_lines, svg, qtree, forest };

struct print_options {
  output_format format = output_format::text;
  bool screen = false;                        // --screen
  bool all = false;                           // --all: readings numbered
  std::size_t readings = 1;                   // at most this many
  bool colour = false;                        // ANSI colours in the text format
  bool own_files = false;                     // --output: each sentence in a file of its own
  picture_theme theme = picture_theme::dark;  // the colours of svg
};

// One sentence to analyse: the line, and for running text what was done to
// make it.
struct sentence_job {
  std::string line;
  std::optional<text_sentence> from_text;
  bool cut = false;  // longer than max_sentence_bytes: only its first bytes were kept
};

class json_stream;
// What running text did to a sentence, as the fields "text", "folded" and
// "left_out" of the open JSON object of its line (every grammar's printer).
void write_running_text_json(json_stream& j, const text_sentence& t);

// A sentence whose readings a bound cut short: its first one not drawn,
// or the readings after `readings` left out.
struct bound_note {
  long sentence;  // its number, from 1
  bool drawn;     // false: not even the first reading was drawn
  std::size_t readings;
  bound_reached why;
};

// With --all, after the only reading of a sentence whose search ran to its
// end: "no other reading" after an empty line in text, as a comment in
// LaTeX; nothing in brackets and json, which say it by their count of
// readings, nor in svg, which draws it.
std::string no_other_reading_text(output_format f);

// "sentence N: not drawn: WHY" or "sentence N: stopped after K readings: WHY".
std::string note_text(const bound_note& note);

using note_sink = std::function<void(const bound_note&)>;

class sentence_printer {
 public:
  sentence_printer(const lexicon& lex, const print_options& o) : lex_(lex), options_(o) {}

  // Writes the sentence numbered `number` (from 1) to `out`; a bound of
  // `watch` that it reaches is told to `notes`. Gives whether the sentence
  // was recognised.
  bool print(const sentence_job& job, long number, output_sink& out, work_watch& watch,
             const note_sink& notes) const;

  // The name of the sentence's file in --output.
  std::string file_name(long number) const;

 private:
  const lexicon& lex_;
  print_options options_;
};

}  // namespace zv
