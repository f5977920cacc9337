/*
 * Decides from the process's arguments whether the interactive program starts or a command runs,
 * and turns the outcome of a command into an exit status. An empty result tells the caller to go
 * interactive, which happens without arguments or after a lone grammar choice has been stored for
 * the program. Otherwise the standard streams are bundled into one object and the first argument
 * picks the command, which gets the arguments after it. Running out of memory is caught at two
 * levels, around the command and around the setting up of its streams, and both end in the same
 * report.
 */
#include "cli/command_line.h"

#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <new>

#include "analysis/builtin_grammars.h"
#include "base/errors.h"
#include "cli/analyse_cli.h"
#include "cli/command_arguments.h"
#include "cli/import_cli.h"
#include "cli/init_cli.h"
#include "cli/serve_loader.h"
#include "cli/standard_input.h"
#include "service/cli_lexicon.h"

namespace zv {

const char* const program_usage =
    "Usage: zorvalen\n"
    "       zorvalen analyse [OPTION ...] [SENTENCE ...]\n"
    "       zorvalen import-apertium [--lexicon FILE]\n"
    "       zorvalen init [FOLDER]\n"
    "       zorvalen serve [--host ADDRESS] [--port N] [--lexicon FILE] [--sessions N]\n"
    "                      [--folder DIR]\n"
    "       zorvalen --grammar G\n"
    "       zorvalen --help | --version\n"
    "\n"
    "Without arguments, the interactive analyser of Catalan sentences, working on\n"
    "the files of the current folder.\n"
    "\n"
    "  analyse          analyse each SENTENCE, or each line of standard input when\n"
    "                   none is given, with the lexicon FILE (--lexicon, default:\n"
    "                   analisis.len); print the words with their classes and the\n"
    "                   tree as text, brackets, json or svg (--format); --all [N]\n"
    "                   gives every reading, --text takes running text. Exit status\n"
    "                   0 when every sentence was recognised, 1 when some was not.\n"
    "  import-apertium  add the words of the Apertium analyser's output (lt-proc with\n"
    "                   cat-spa.automorf.bin) read from standard input to FILE.\n"
    "  init             copy the shipped lexicon, help and tutorial into FOLDER\n"
    "                   (default: the current folder), overwriting nothing.\n"
    "  serve            serve the analysis as JSON, SVG and text, a page for it and the\n"
    "                   whole program in the browser (http://127.0.0.1:8437/ by\n"
    "                   default) until SIGTERM or SIGINT.\n"
    "  --grammar G      the interactive analyser with the built-in grammar named G\n"
    "                   (basica, the default) or the grammar file G; analyse and\n"
    "                   serve take it too\n"
    "  -h, --help       show this text and exit (each command has its own)\n"
    "  --version        show the version and exit\n"
    "\n"
    "Exit status 2 on bad arguments, a bad lexicon file or a file error.\n"
    "See zorvalen(1).\n";

namespace {

// An empty NO_COLOR counts as not set, so NO_COLOR= still gives colour on a terminal, while any
// other value, even 0, turns it off.
bool colour_wanted() {
  const char* no_colour = std::getenv("NO_COLOR");
  return isatty(STDOUT_FILENO) == 1 && (no_colour == nullptr || no_colour[0] == '\0');
}

// Needs at least one argument, since it takes the front one unchecked; run_command_line sees to
// that by returning early when argc is 1 or less.
int run_named_command(const std::vector<std::string>& args, cli_io& io) {
  const std::string& first = args.front();
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (first == "analyse") return analyse_command_line(rest, io);
  if (first == "import-apertium") return import_apertium_command(rest, io);
  if (first == "init") return init_command(rest, io);
  if (first == "serve") return run_serve_module(rest, io);
  if (first == "help") {
    io.out << program_usage;
    return exit_status::ok;
  }
  // A word without a leading dash can only be a mistyped command here; what starts with a dash
  // goes on to the option parser below.
  if (first.empty() || first[0] != '-') {
    io.err << "zorvalen: unknown command " << first << " (see zorvalen --help)\n";
    return exit_status::failure;
  }
  // The parser gets all of args, not rest, because the first argument is itself an option. With no
  // option name given, no_value is never filled; the call is there for --help, --version and the
  // error lines.
  std::string no_value;
  if (const auto status =
          parse_command_with_value("zorvalen", "", no_value, args, program_usage, io))
    return *status;
  // Options alone, without a command: nothing to do but say how to use it.
  io.err << "zorvalen: no command given (see zorvalen --help)\n";
  return exit_status::failure;
}

// Composing the full message may itself need memory. If that throws, the short line with the bare
// error number is written instead, so the user still learns the cause.
int report_out_of_memory(std::ostream& err) {
  try {
    report_error(err, out_of_memory_error());
  } catch (...) {
    err << "zorvalen: error " << error_code::out_of_memory << '\n';
  }
  return exit_status::failure;
}

}  // namespace

// Out of memory anywhere in a command is reported here like a file error.
// Caught rather than left to end the program, so that everything the
// command had under way unwinds: its lock file is removed, its temporary
// file deleted, and the file it was to replace is left as it was.
int run_command(const std::vector<std::string>& args, cli_io& io) {
  try {
    return run_named_command(args, io);
  } catch (const std::bad_alloc&) {
    return report_out_of_memory(io.err);
  }
}

namespace {

// `zorvalen --grammar G` (or --grammar=G) and nothing else: the interactive
// program with that grammar. Gives the exit status when G is no grammar.
std::optional<int> choose_interactive_grammar(const std::vector<std::string>& args) {
  std::string name;
  if (args.size() == 2 && args[0] == "--grammar") {
    name = args[1];
  } else if (args.size() == 1 && args[0].rfind("--grammar=", 0) == 0) {
    name = args[0].substr(std::string_view("--grammar=").size());
  } else {
    // Here ok means that the arguments are not of this form, not that the program should end: the
    // caller then treats them as an ordinary command line. A bare --grammar, or --grammar=G with a
    // further argument, takes this way.
    return exit_status::ok;
  }
  const result<const grammar*> chosen = choose_grammar(name);
  if (!chosen) {
    const error& e = chosen.error();
    std::cerr << (names_its_place(e) ? "" : "zorvalen: ") << grammar_error_text(e) << '\n';
    return exit_status::failure;
  }
  set_program_grammar(**chosen);
  return std::nullopt;
}

}  // namespace

// The grammar choice has three outcomes: nothing starts the interactive program, a failure status
// is returned at once, and ok falls through to the command.
std::optional<int> run_command_line(int argc, char** argv) {
  if (argc <= 1) return std::nullopt;
  if (const std::vector<std::string> args(argv + 1, argv + argc);
      !args.empty() && args[0].rfind("--grammar", 0) == 0) {
    const std::optional<int> bad = choose_interactive_grammar(args);
    if (!bad) return std::nullopt;
    if (*bad != exit_status::ok) return bad;
  }
  // Must come before the first input or output on the standard streams. The interactive program
  // returns above this line, so it keeps the default synchronisation with C's stdio.
  std::ios::sync_with_stdio(false);
  int status;
  try {
    standard_input input;
    // The arguments are copied again inside the try, so that a failed allocation here is reported
    // too.
    const std::vector<std::string> args(argv + 1, argv + argc);
    cli_io io{input.stream(), std::cout, std::cerr, colour_wanted()};
    status = run_command(args, io);
  } catch (const std::bad_alloc&) {
    status = report_out_of_memory(std::cerr);
  }
  // Buffered output may fail only when it is written out, for example on a full disk. Flushing
  // before the stream is tested turns such a loss into status 2, even when the command itself gave
  // 0.
  std::cout.flush();
  return std::cout ? status : exit_status::failure;
}

}  // namespace zv
