#include "shell/analyse_cli.h"

#include <deque>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "analysis/parse_tree.h"
#include "analysis/readings.h"
#include "analysis/running_text.h"
#include "analysis/sentence_search.h"
#include "analysis/tree_display.h"
#include "lexicon/lexicon.h"
#include "lexicon/tokenizer.h"
#include "lexicon/word_classes.h"
#include "shell/cli_lexicon.h"
#include "shell/cli_parse.h"
#include "shell/file_names.h"
#include "shell/input_lines.h"
#include "shell/standard_input.h"
#include "shell/tree_output.h"
#include "toolkit/cp437.h"
#include "toolkit/open_canvas.h"
#include "toolkit/svg_cells.h"

namespace zv {

const char* const analyse_usage =
    "Usage: zorvalen analyse [OPTION ...] [SENTENCE ...]\n"
    "Analyses each SENTENCE, or each line of standard input when none is given, as\n"
    "the screen does but asking nothing: a word that no class holds stays unknown.\n"
    "Prints the words with their classes, then the tree.\n"
    "\n"
    "  --lexicon FILE   the lexicon (default: analisis.len)\n"
    "  --format FORMAT  text (the drawn tree, whole), brackets, json (one object per\n"
    "                   line) or svg (a picture of the drawn tree in the screen's\n"
    "                   colours; one sentence, or one file per sentence with --output)\n"
    "  --screen         draw in the screen's window (23 x 78), cut as the screen cuts\n"
    "  --all [N]        every distinct reading that can be drawn, at most N (20)\n"
    "  --text           the input is running text: sentences end at . ! ? and line\n"
    "                   ends; marks that no lexicon entry holds are left out; a first\n"
    "                   word with a capital is taken in lower case when only that\n"
    "                   form is in the lexicon\n"
    "  --output DIR     write each sentence to DIR/N.svg, N.txt or N.json (N its\n"
    "                   number from 1) instead of standard output\n"
    "  -h, --help       show this text;  --version  show the version\n"
    "\n"
    "Input is UTF-8 or code page 437, output UTF-8.\n"
    "Exit status: 0 when every sentence was recognised, 1 when some was not, 2 on\n"
    "bad arguments, a bad lexicon file or a file that cannot be written.\n";

namespace {

using json = nlohmann::ordered_json;

// The screen's window, where the screen draws the tree.
constexpr int window_rows = 23;
constexpr int window_columns = 78;

// The screen's line holds at most 127 characters, so at most 127 words;
// lines of standard input can be far longer, and the search's chart grows
// with the square of the words. Longer sentences are refused, not analysed.
constexpr std::size_t max_sentence_words = 1000;
// A line of standard input is kept up to this many bytes, so that one huge
// line costs no more memory than this: 1,000 words of ordinary length take
// some 7 KB, and even 1,000 words of 64 letters fit. A longer line is
// refused as too long without being held or split.
constexpr std::size_t max_sentence_bytes = std::size_t{64} << 10;

constexpr std::size_t default_readings = 20;

enum class output_format { text, brackets, json_lines, svg };

struct analyse_options {
  std::string lexicon = lexicon_file_name;
  std::string format = "text";
  bool screen = false;
  std::size_t readings = 1;  // --all N
  bool all = false;
  bool running_text = false;
  std::string output;
  std::vector<std::string> inputs;
};

output_format format_named(std::string_view name) {
  if (name == "brackets") return output_format::brackets;
  if (name == "json") return output_format::json_lines;
  if (name == "svg") return output_format::svg;
  return output_format::text;
}

std::string trimmed_right(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// A sentence as the program keeps it: code page 437, without the carriage
// returns of a CR LF line end.
std::string sentence_of(std::string_view bytes) {
  std::string plain;
  for (const char ch : bytes)
    if (ch != '\r') plain += ch;
  return decode_text_file(plain);
}

// "--all" takes an optional count: a bare "--all" (not followed by a count)
// is "--all=20", so that the sentence after it stays a sentence.
std::vector<std::string> with_default_count(std::vector<std::string> args) {
  for (std::size_t i = 0; i < args.size() && args[i] != "--"; ++i) {
    if (args[i] != "--all") continue;
    const bool count_follows = i + 1 < args.size() && !args[i + 1].empty() &&
                               args[i + 1].find_first_not_of("0123456789") == std::string::npos;
    if (!count_follows) args[i] = "--all=" + std::to_string(default_readings);
  }
  return args;
}

// One sentence to analyse: the line, and for running text what was done to
// make it.
struct sentence_job {
  std::string line;
  std::optional<text_sentence> from_text;
  bool cut = false;  // a line of which only the first max_sentence_bytes were kept
};

// The sentences of the arguments or of standard input, one at a time.
class sentence_source {
 public:
  sentence_source(const analyse_options& o, const lexicon& lex, std::istream& in)
      : options_(o), lex_(lex), lines_(in, max_sentence_bytes) {}

  std::string decoded(const std::string& bytes) const {
    return sentence_of(options_.running_text ? plain_marks(bytes) : bytes);
  }

  std::optional<sentence_job> next() {
    while (pending_.empty()) {
      std::string input;
      if (!options_.inputs.empty()) {
        if (operand_ == options_.inputs.size()) return std::nullopt;
        input = decoded(options_.inputs[operand_++]);
      } else {
        std::string raw;
        bool cut = false;
        if (!lines_.next(raw, cut)) return std::nullopt;
        input = decoded(raw);
        if (cut) {
          pending_.push_back({std::move(input), std::nullopt, true});
          continue;
        }
        // An empty line is skipped, as it holds no sentence (on the screen it
        // leaves the analysis); a line of blanks is a sentence there, and here.
        if (input.empty()) continue;
      }
      if (!options_.running_text) {
        pending_.push_back({std::move(input), std::nullopt});
        continue;
      }
      for (text_sentence& s : split_running_text(input, lex_))
        pending_.push_back({s.line, std::move(s)});
    }
    sentence_job job = std::move(pending_.front());
    pending_.pop_front();
    return job;
  }

 private:
  const analyse_options& options_;
  const lexicon& lex_;
  input_lines lines_;
  std::size_t operand_ = 0;
  std::deque<sentence_job> pending_;
};

struct drawn_reading {
  sentence tree;
  drawn_node drawn;
  grid_canvas grid{0, 0};
};

// What the analysis of one sentence gives.
struct analysed_sentence {
  sentence_job job;
  word_split split;
  bool too_long = false;
  bool recognised = false;
  std::vector<drawn_reading> readings;  // the first is the screen's
};

class sentence_printer {
 public:
  sentence_printer(const lexicon& lex, const analyse_options& o, bool colour)
      : lex_(lex), options_(o), format_(format_named(o.format)), colour_(colour) {}

  analysed_sentence analyse(sentence_job job) const {
    analysed_sentence a;
    if (job.cut) {
      a.job = std::move(job);
      a.too_long = true;
      return a;
    }
    a.split = split_words(job.line);
    a.job = std::move(job);
    if (a.split.words.size() > max_sentence_words) {
      a.too_long = true;
      return a;
    }
    const std::string root_label = " " + a.job.line + " ";
    drawn_reading first;
    analysis_outcome outcome;
    first.grid = drawn_grid([&](canvas& c) {
      outcome = analyse_words(c, lex_, a.split.words, a.split.columns, root_label);
    });
    a.recognised = outcome.recognised;
    if (!outcome.recognised) return a;
    first.tree = *outcome.tree;
    first.drawn = *outcome.drawn;
    const std::string first_parse = to_brackets(first.tree);
    a.readings.push_back(std::move(first));
    if (options_.readings <= 1) return a;
    for (sentence& s : drawable_readings(lex_, a.split.words, a.split.columns, options_.readings)) {
      if (a.readings.size() >= options_.readings) break;
      if (to_brackets(s) == first_parse) continue;
      drawn_reading r;
      r.tree = std::move(s);
      r.grid =
          drawn_grid([&](canvas& c) { draw_tree(c, lex_, 4, 0, r.tree, root_label, &r.drawn); });
      a.readings.push_back(std::move(r));
    }
    return a;
  }

  // What `draw` draws: on the screen's window with --screen, and for
  // brackets, which need the labelled tree alone (the same on any canvas,
  // and the window's is the cheapest); on a canvas as large as the tree
  // otherwise.
  template <typename Draw>
  grid_canvas drawn_grid(Draw draw) const {
    if (options_.screen || format_ == output_format::brackets) {
      grid_canvas window(window_rows, window_columns);
      draw(window);
      return window;
    }
    open_canvas whole;
    draw(whole);
    return whole_grid(whole);
  }

  // The sentence in the chosen format, and the name of its file in --output.
  std::string render(const analysed_sentence& a, long number) const {
    switch (format_) {
      case output_format::json_lines:
        return json_of(a).dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
      case output_format::svg:
        return svg_of(a);
      default:
        return text_of(a, number);
    }
  }

  std::string file_name(long number) const {
    const char* extension = format_ == output_format::svg          ? ".svg"
                            : format_ == output_format::json_lines ? ".json"
                                                                   : ".txt";
    return std::to_string(number) + extension;
  }

 private:
  // The open canvas from row 0 and column 0 (or further left, when the root
  // label starts left of the window) to the last cell drawn.
  static grid_canvas whole_grid(const open_canvas& whole) {
    int left = 0;
    return whole.grid(left);
  }

  std::string listing_of(const analysed_sentence& a) const {
    std::string out;
    for (const std::string& word : a.split.words)
      out += cp437_to_utf8(word, true) + " : " +
             trimmed_right(cp437_to_utf8(word_class_label(lex_, word))) + "\n";
    return out;
  }

  std::string text_of(const analysed_sentence& a, long number) const {
    std::string out;
    if (number > 1 && options_.output.empty()) out += '\n';
    if (a.too_long && a.job.cut) {
      return out + "sentence too long: more than " + std::to_string(max_sentence_bytes) +
             " bytes (at most " + std::to_string(max_sentence_words) + " words)\n";
    }
    if (a.too_long) {
      return out + "sentence too long: " + std::to_string(a.split.words.size()) +
             " words (at most " + std::to_string(max_sentence_words) + ")\n";
    }
    out += listing_of(a);
    if (!a.recognised) return out + std::string(not_recognised_message) + "\n";
    for (std::size_t k = 0; k < a.readings.size(); ++k) {
      const drawn_reading& r = a.readings[k];
      const std::string heading = options_.all ? "reading " + std::to_string(k + 1) + ":" : "";
      if (format_ == output_format::text) {
        out += '\n';
        if (options_.all) out += heading + "\n";
        out += canvas_text(r.grid, colour_);
      } else {
        if (options_.all) out += heading + " ";
        out += bracket_tree(r.drawn) + "\n";
      }
    }
    return out;
  }

  static json rows_of(const grid_canvas& grid) {
    json rows = json::array();
    const std::string text = canvas_text(grid, false);
    std::size_t from = 0;
    for (std::size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1)
      rows.push_back(text.substr(from, end - from));
    return rows;
  }

  json json_of(const analysed_sentence& a) const {
    json j;
    j["sentence"] = json_text(a.job.line);
    if (a.job.from_text) {
      const text_sentence& t = *a.job.from_text;
      j["text"] = json_text(t.original);
      j["folded"] = json::array();
      for (const text_sentence::fold& f : t.folded)
        j["folded"].push_back({{"word", json_text(f.written)}, {"as", json_text(f.taken)}});
      j["left_out"] = json::array();
      for (const text_sentence::mark& m : t.left_out)
        j["left_out"].push_back({{"mark", json_text(m.text)}, {"at", m.at}});
    }
    j["words"] = json::array();
    if (!a.too_long) {
      for (std::size_t i = 0; i < a.split.words.size(); ++i) {
        const std::string& word = a.split.words[i];
        json classes = json::array();
        for (const word_class c : all_word_classes)
          if (lex_.has_word(c, word)) classes.push_back(std::string(class_name(c)));
        j["words"].push_back({{"word", json_text(word)},
                              {"column", a.split.columns[i]},
                              {"class", json_text(trimmed_right(word_class_label(lex_, word)))},
                              {"classes", std::move(classes)}});
      }
    }
    j["recognised"] = a.recognised;
    j["outcome"] = a.too_long ? "too long" : a.recognised ? "recognised" : "not recognised";
    if (!a.recognised) {
      j["parse"] = nullptr;
      j["tree"] = nullptr;
      j["rows"] = nullptr;
      if (options_.all) j["readings"] = json::array();
      return j;
    }
    const drawn_reading& first = a.readings.front();
    j["parse"] = json_text(to_brackets(first.tree));
    j["tree"] = json_of_tree(first.drawn);
    j["rows"] = rows_of(first.grid);
    if (options_.all) {
      j["readings"] = json::array();
      for (std::size_t k = 0; k < a.readings.size(); ++k) {
        const drawn_reading& r = a.readings[k];
        j["readings"].push_back({{"reading", k + 1},
                                 {"parse", json_text(to_brackets(r.tree))},
                                 {"tree", json_of_tree(r.drawn)},
                                 {"rows", rows_of(r.grid)}});
      }
    }
    return j;
  }

  // The drawings one under the other, each under its heading with --all; a
  // sentence without a tree shows the screen's message.
  std::string svg_of(const analysed_sentence& a) const {
    std::vector<std::pair<std::string, const grid_canvas*>> parts;
    if (!a.recognised) {
      parts.emplace_back(a.too_long ? "sentence too long" : std::string(not_recognised_message),
                         nullptr);
    }
    for (std::size_t k = 0; k < a.readings.size(); ++k)
      parts.emplace_back(options_.all ? "reading " + std::to_string(k + 1) + ":" : "",
                         &a.readings[k].grid);
    int rows = 0, columns = 0;
    for (const auto& [heading, grid] : parts) {
      if (rows > 0) ++rows;  // a blank row between two drawings
      if (!heading.empty()) ++rows;
      columns = std::max(columns, static_cast<int>(heading.size()));
      if (grid != nullptr) {
        rows += grid->rows();
        columns = std::max(columns, grid->columns());
      }
    }
    grid_canvas picture(rows, columns, cell{' ', 0x07});
    int row = 0;
    for (const auto& [heading, grid] : parts) {
      if (row > 0) ++row;
      if (!heading.empty()) {
        for (std::size_t c = 0; c < heading.size(); ++c)
          picture.at(row, static_cast<int>(c)).character = static_cast<uint8_t>(heading[c]);
        ++row;
      }
      if (grid == nullptr) continue;
      for (int r = 0; r < grid->rows(); ++r, ++row)
        for (int c = 0; c < grid->columns(); ++c) picture.at(row, c) = grid->at(r, c);
    }
    return svg_of_cells(picture, cp437_to_utf8(a.job.line));
  }

  const lexicon& lex_;
  const analyse_options& options_;
  output_format format_;
  bool colour_;
};

// Adds the options of the command to `app`, filling `o`.
void add_options(CLI::App& app, analyse_options& o) {
  app.add_option("--lexicon", o.lexicon);
  app.add_option("--format", o.format)->check(CLI::IsMember({"text", "brackets", "json", "svg"}));
  app.add_flag("--screen", o.screen);
  app.add_option("--all", o.readings)->check(CLI::Range(std::size_t{1}, std::size_t{1000000}));
  app.add_flag("--text", o.running_text);
  app.add_option("--output", o.output);
  app.add_option("sentences", o.inputs);
}

bool write_file(const std::filesystem::path& path, const std::string& text, std::ostream& err) {
  std::ofstream file(path, std::ios::binary);
  file << text;
  file.close();
  if (file) return true;
  err << "zorvalen analyse: cannot write " << path.string() << '\n';
  return false;
}

// With `shared` the lexicon is the caller's, already loaded (the server's),
// and the arguments may name no file: no other lexicon, no output folder.
int run_analyse(const std::vector<std::string>& args, cli_io& io, const lexicon* shared) {
  analyse_options options;
  CLI::App app("", "zorvalen analyse");
  set_up_command(app);
  add_options(app, options);
  if (const auto status = parse_command(app, with_default_count(args), analyse_usage, io))
    return *status;
  options.all = app.count("--all") > 0;
  if (!options.all) options.readings = 1;

  if (shared != nullptr && (app.count("--lexicon") > 0 || app.count("--output") > 0)) {
    io.err << "zorvalen analyse: the lexicon and the output are fixed here; --lexicon and "
              "--output are not allowed\n";
    return exit_status::failure;
  }
  lexicon own;
  if (shared == nullptr && !load_lexicon_for_cli(own, options.lexicon, io.err))
    return exit_status::failure;
  const lexicon& lex = shared != nullptr ? *shared : own;

  if (!options.output.empty()) {
    std::error_code error;
    std::filesystem::create_directories(options.output, error);
    if (error) {
      io.err << "zorvalen analyse: cannot make the folder " << options.output << ": "
             << error.message() << '\n';
      return exit_status::failure;
    }
  }

  sentence_source source(options, lex, io.in);
  const sentence_printer printer(lex, options, io.colour && options.output.empty());
  const bool one_picture = options.format == "svg" && options.output.empty();
  // A standard input that cannot be read (closed, a folder) is no empty
  // one: it stops the command with its cause.
  try {
    std::optional<sentence_job> job = source.next();
    if (one_picture && job) {
      // A picture on standard output holds one sentence.
      std::optional<sentence_job> second = source.next();
      if (second) {
        io.err << "zorvalen analyse: svg on standard output takes one sentence; give --output "
                  "DIR for one file per sentence\n";
        return exit_status::failure;
      }
    }
    bool all_recognised = true;
    for (long number = 1; job; ++number, job = source.next()) {
      const analysed_sentence a = printer.analyse(std::move(*job));
      all_recognised = a.recognised && all_recognised;
      const std::string text = printer.render(a, number);
      if (options.output.empty()) {
        io.out << text;
      } else if (!write_file(std::filesystem::path(options.output) / printer.file_name(number),
                             text, io.err)) {
        return exit_status::failure;
      }
    }
    return all_recognised ? exit_status::ok : exit_status::not_recognised;
  } catch (const input_error& e) {
    io.err << "zorvalen analyse: standard input: " << e.what() << '\n';
    return exit_status::failure;
  }
}

}  // namespace

int analyse_command_line(const std::vector<std::string>& args, cli_io& io) {
  return run_analyse(args, io, nullptr);
}

int analyse_command_line(const std::vector<std::string>& args, cli_io& io, const lexicon& shared) {
  return run_analyse(args, io, &shared);
}

}  // namespace zv
