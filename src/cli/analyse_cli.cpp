#include "cli/analyse_cli.h"

#include <iterator>

#include "analysis/builtin_grammars.h"
#include "base/errors.h"
#include "cli/cli_parse.h"
#include "cli/input_lines.h"
#include "cli/standard_input.h"
#include "lexicon/lexicon.h"
#include "service/analysis_service.h"
#include "service/cli_lexicon.h"
#include "service/file_names.h"
#include "service/output_sink.h"

namespace zv {

const std::string analyse_usage =
    "Usage: zorvalen analyse [OPTION ...] [SENTENCE ...]\n"
    "Analyses each SENTENCE, or each line of standard input when none is given, as\n"
    "the screen does but asking nothing: a word that no class holds stays unknown.\n"
    "Prints the words with their classes, then the tree.\n"
    "\n"
    "  --lexicon FILE   the lexicon (default: analisis.len)\n"
    "  --format FORMAT  text (the drawn tree, whole), brackets, json (one object per\n"
    "                   line) or svg (a picture of the drawn tree in the screen's\n"
    "                   colours; one sentence, or one file per sentence with --output)\n"
    "                   qtree or forest (the brackets for LaTeX's qtree or forest)\n"
    "  --theme THEME    the colours of svg: dark (the screen's, the default) or\n"
    "                   light (dark lines and letters on white, for paper)\n"
    "  --screen         draw in the screen's window (" +
    std::to_string(screen_window_rows) + " x " + std::to_string(screen_window_columns) +
    "), cut as the screen cuts\n"
    "  --all [N]        every distinct reading that can be drawn, at most N (" +
    std::to_string(default_reading_count) +
    ")\n"
    "  --text           the input is running text: sentences end at . ! ? and line\n"
    "                   ends; marks that no lexicon entry holds are left out; a first\n"
    "                   word with a capital is taken in lower case when only that\n"
    "                   form is in the lexicon\n"
    "  --output DIR     write each sentence to DIR/N.svg, N.txt or N.json (N its\n"
    "                   number from 1) instead of standard output\n"
    "  --grammar G      analyse with the built-in grammar named G (" +
    std::string(default_grammar_name) +
    ", the\n"
    "                   default) or with the grammar file G\n"
    "  --jobs N         analyse N sentences at a time, printed in their order\n"
    "                   (default: the cores this process may use)\n"
    "  -h, --help       show this text;  --version  show the version\n"
    "\n"
    "Input is UTF-8 or code page 437, output UTF-8.\n"
    "Exit status: 0 when every sentence was recognised, 1 when some was not, 2 on\n"
    "bad arguments, a bad lexicon file or a file that cannot be written.\n";

namespace {

// The largest count that --all takes.
constexpr std::size_t most_readings = 1000000;
// The most threads that --jobs takes.
constexpr unsigned most_jobs = 1024;

struct analyse_options {
  std::string lexicon = lexicon_file_name;
  std::string format = "text";
  std::string theme = "dark";
  bool screen = false;
  std::size_t readings = 1;  // --all N
  bool running_text = false;
  std::string output;
  std::string grammar;
  unsigned jobs = 1;
  std::vector<std::string> inputs;
};

// "--all" takes an optional count: a bare "--all" (not followed by a count)
// is "--all=20", so that the sentence after it stays a sentence.
std::vector<std::string> with_default_count(std::vector<std::string> args) {
  for (std::size_t i = 0; i < args.size() && args[i] != "--"; ++i) {
    if (args[i] != "--all") continue;
    const bool count_follows = i + 1 < args.size() && !args[i + 1].empty() &&
                               args[i + 1].find_first_not_of("0123456789") == std::string::npos;
    if (!count_follows) args[i] = "--all=" + std::to_string(default_reading_count);
  }
  return args;
}

// Standard input, a line at a time, or for running text a piece of a line
// at a time (pieces end with sentences), so that one huge line costs no
// more than max_sentence_bytes. One that cannot be read (closed, a
// folder) is no empty one: it is an error with its cause.
class standard_input_source final : public input_source {
 public:
  standard_input_source(std::istream& in, bool running_text)
      : running_text_(running_text),
        lines_(in, max_sentence_bytes),
        pieces_(in, max_sentence_bytes) {}

  result<bool> next(std::string& raw, bool& cut) override {
    try {
      return running_text_ ? pieces_.next(raw, cut) : lines_.next(raw, cut);
    } catch (const input_error& e) {
      error unreadable{error_kind::input_unreadable};
      unreadable.cause = e.what();
      return unreadable;
    }
  }

 private:
  bool running_text_;
  input_lines lines_;
  running_text_pieces pieces_;
};

// Adds the options of the command to `app`, filling `o`.
void add_options(CLI::App& app, analyse_options& o) {
  app.add_option("--lexicon", o.lexicon);
  app.add_option("--format", o.format)
      ->check(CLI::IsMember(
          std::vector<std::string>(std::begin(format_names), std::end(format_names))));
  app.add_option("--theme", o.theme)
      ->check(CLI::IsMember(std::vector<std::string>(std::begin(picture_theme_names),
                                                     std::end(picture_theme_names))));
  app.add_flag("--screen", o.screen);
  app.add_option("--all", o.readings)->check(CLI::Range(std::size_t{1}, most_readings));
  app.add_flag("--text", o.running_text);
  app.add_option("--output", o.output);
  app.add_option("--grammar", o.grammar);
  app.add_option("--jobs", o.jobs)->check(CLI::Range(1u, most_jobs));
  app.add_option("sentences", o.inputs);
}

int failed_choice(cli_io& io, const error& e) {
  io.err << (names_its_place(e) ? "" : "zorvalen analyse: ") << grammar_error_text(e) << '\n';
  return exit_status::failure;
}

int failed(cli_io& io, const error& e) {
  io.err << "zorvalen analyse: " << analysis_error_text(e) << '\n';
  return exit_status::failure;
}

// With `shared` the lexicon is the caller's, already loaded (the server's),
// and the arguments may name no file: no other lexicon, no output folder.
int run_analyse(const std::vector<std::string>& args, cli_io& io, const lexicon* shared,
                const analysis_bounds& bounds, const grammar* served) {
  analyse_options options;
  CLI::App app("", "zorvalen analyse");
  set_up_command(app);
  add_options(app, options);
  if (const auto status = parse_command(app, with_default_count(args), analyse_usage, io))
    return *status;

  if (shared != nullptr && (app.count("--lexicon") > 0 || app.count("--output") > 0))
    return failed(io, error{error_kind::lexicon_and_output_fixed});
  // The grammar: the caller's (the server's) unless asked for; there only a
  // built-in one may be named.
  const grammar* chosen = served;
  if (app.count("--grammar") > 0) {
    if (shared != nullptr && builtin_grammar(options.grammar) == nullptr) {
      error e{error_kind::grammar_not_builtin};
      e.subject = options.grammar;
      return failed_choice(io, e);
    }
    const result<const grammar*> named = choose_grammar(options.grammar);
    if (!named) return failed_choice(io, named.error());
    chosen = *named;
  }
  lexicon own;
  if (shared == nullptr && !load_lexicon_for_cli(own, options.lexicon, io.err))
    return exit_status::failure;
  const lexicon& lex = shared != nullptr ? *shared : own;

  standard_input_source input(io.in, options.running_text);
  analysis_request request;
  request.sentences = std::move(options.inputs);
  request.input = &input;
  request.running_text = options.running_text;
  request.format = *format_named(options.format);
  picture_theme_named(options.theme, request.theme);
  request.screen = options.screen;
  if (app.count("--all") > 0) request.all = options.readings;
  request.colour = io.colour;
  request.output_folder = options.output;
  request.chosen_grammar = chosen;
  // A shared lexicon is read by the caller's other threads meanwhile, and
  // they share the cores already: one job there.
  if (shared == nullptr)
    request.jobs = jobs_within_limits(app.count("--jobs") > 0 ? options.jobs : default_jobs());
  stream_sink standard_output(io.out);
  const auto told = [&io](const bound_note& note) {
    io.err << "zorvalen analyse: " << note_text(note) << '\n';
  };
  const result<analysis_summary> analysed = analyse(request, lex, bounds, standard_output, told);
  if (!analysed) return failed(io, analysed.error());
  return analysed->all_recognised ? exit_status::ok : exit_status::not_recognised;
}

}  // namespace

int analyse_command_line(const std::vector<std::string>& args, cli_io& io) {
  return run_analyse(args, io, nullptr, command_line_bounds, nullptr);
}

int analyse_command_line(const std::vector<std::string>& args, cli_io& io, const lexicon& shared,
                         const analysis_bounds& bounds, const grammar* served) {
  return run_analyse(args, io, &shared, bounds, served);
}

}  // namespace zv
