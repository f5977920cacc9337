#include "cli/analyse_cli.h"

#include <deque>
#include <filesystem>
#include <optional>
#include <string_view>

#include "analysis/running_text.h"
#include "base/errors.h"
#include "base/new_file.h"
#include "cli/cli_parse.h"
#include "cli/input_lines.h"
#include "cli/standard_input.h"
#include "grid/cp437.h"
#include "lexicon/lexicon.h"
#include "service/cli_lexicon.h"
#include "service/file_names.h"
#include "service/output_sink.h"
#include "service/sentence_printer.h"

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

constexpr std::size_t default_readings = 20;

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

// A sentence given as an argument, with its line ends as standard input has
// them: a carriage return before a line feed is dropped, and one alone is a
// line end as a line feed is (of running text, the end of a sentence; in a
// sentence, a blank between two words).
std::string with_line_feeds(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\r') {
      out += bytes[i];
    } else if (i + 1 == bytes.size() || bytes[i + 1] != '\n') {
      out += '\n';
    }
  }
  return out;
}

// The sentences of the arguments or of standard input, one at a time.
// Standard input is read a line at a time, or for running text a piece of
// a line at a time (pieces end with sentences), so that one huge line
// costs no more than max_sentence_bytes.
class sentence_source {
 public:
  sentence_source(const analyse_options& o, const lexicon& lex, std::istream& in)
      : options_(o), lex_(lex), lines_(in, max_sentence_bytes), pieces_(in, max_sentence_bytes) {}

  // Code page 437, without the typographic marks of running text.
  std::string decoded(const std::string& bytes) const {
    return decode_text_file(options_.running_text ? plain_marks(bytes) : bytes);
  }

  std::optional<sentence_job> next() {
    while (pending_.empty()) {
      std::string input;
      if (!options_.inputs.empty()) {
        if (operand_ == options_.inputs.size()) return std::nullopt;
        input = decoded(with_line_feeds(options_.inputs[operand_++]));
      } else {
        std::string raw;
        bool cut = false;
        if (!(options_.running_text ? pieces_.next(raw, cut) : lines_.next(raw, cut)))
          return std::nullopt;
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
  running_text_pieces pieces_;
  std::size_t operand_ = 0;
  std::deque<sentence_job> pending_;
};

// A file of --output, written as a new file and put in place when whole.
class file_sink final : public output_sink {
 public:
  file_sink(new_file_folder& folder, const std::string& name) : file_(folder, name) {}
  void write(std::string_view bytes) override { file_.write(bytes); }
  void commit() { file_.commit(); }

 private:
  new_file file_;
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

// With `shared` the lexicon is the caller's, already loaded (the server's),
// and the arguments may name no file: no other lexicon, no output folder.
int run_analyse(const std::vector<std::string>& args, cli_io& io, const lexicon* shared,
                const analysis_bounds& bounds) {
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

  std::optional<new_file_folder> output_folder;
  sentence_source source(options, lex, io.in);
  print_options printing;
  printing.format = format_named(options.format);
  printing.screen = options.screen;
  printing.all = options.all;
  printing.readings = options.readings;
  printing.colour = io.colour && options.output.empty();
  printing.own_files = !options.output.empty();
  const sentence_printer printer(lex, printing);
  work_watch watch(bounds);
  stream_sink standard_output(io.out);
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
    for (long number = 1; job && !watch.run_spent(); ++number, job = source.next()) {
      bool recognised = false;
      if (options.output.empty()) {
        recognised = printer.print(*job, number, standard_output, watch, io.err);
      } else {
        if (!output_folder) output_folder.emplace(options.output);
        file_sink file(*output_folder, printer.file_name(number));
        recognised = printer.print(*job, number, file, watch, io.err);
        file.commit();
      }
      all_recognised = recognised && all_recognised;
    }
    return all_recognised ? exit_status::ok : exit_status::not_recognised;
  } catch (const input_error& e) {
    io.err << "zorvalen analyse: standard input: " << e.what() << '\n';
    return exit_status::failure;
  } catch (const runtime_error& e) {
    // A file of --output that cannot be made or written whole: the file
    // keeps what it had, and no part of the new one is left.
    io.err << "zorvalen analyse: cannot write " << e.what() << '\n';
    return exit_status::failure;
  }
}

}  // namespace

int analyse_command_line(const std::vector<std::string>& args, cli_io& io) {
  return run_analyse(args, io, nullptr, command_line_bounds);
}

int analyse_command_line(const std::vector<std::string>& args, cli_io& io, const lexicon& shared,
                         const analysis_bounds& bounds) {
  return run_analyse(args, io, &shared, bounds);
}

}  // namespace zv
