#include "cli/import_cli.h"

#include <grp.h>
#include <pwd.h>

#include "base/errors.h"
#include "base/file_lock.h"
#include "base/files.h"
#include "cli/command_arguments.h"
#include "cli/input_lines.h"
#include "cli/standard_input.h"
#include "grid/cp437.h"
#include "lexicon/apertium_import.h"
#include "lexicon/lexicon_file.h"
#include "service/cli_lexicon.h"
#include "service/file_names.h"

namespace zv {

const char* const import_apertium_usage =
    "Usage: zorvalen import-apertium [--lexicon FILE]\n"
    "Reads the stream of the Apertium analyser (lt-proc) from standard input and adds\n"
    "each new pair of word and class to FILE (default: analisis.len); the previous\n"
    "file is kept as its .bak.\n"
    "\n"
    "  --lexicon FILE   the lexicon file to add to (default: analisis.len)\n"
    "  -h, --help       show this text;  --version  show the version\n";

namespace {

void print_counts(std::ostream& out, const import_counts& n) {
  out << "words read: " << n.words_read << '\n'
      << "entries added: " << n.entries_added << '\n'
      << "entries already in the lexicon: " << n.entries_present << '\n'
      << "words skipped: " << n.words_skipped << " (unknown to the analyser " << n.unknown
      << ", no word class " << n.no_class << ", not one word " << n.not_one_word
      << ", not in code page 437 " << n.not_code_page_437 << ")\n";
}

std::string owner_text(const file_owner& o) {
  const passwd* user = ::getpwuid(o.user);
  const group* grp = ::getgrgid(o.group);
  return (user ? std::string(user->pw_name) : std::to_string(o.user)) + ":" +
         (grp ? std::string(grp->gr_name) : std::to_string(o.group));
}

// What the save did that the user may not expect: a file found on the way
// kept under a name of its own, or an owner or group that this user may
// not give the new file.
void tell_save_outcome(std::ostream& err, const std::string& path, const save_outcome& saved) {
  if (!saved.kept_as.empty())
    err << "zorvalen import-apertium: " << path << ": the file found there is kept as "
        << saved.kept_as << '\n';
  if (saved.new_owner != saved.old_owner)
    err << "zorvalen import-apertium: " << path << ": warning: the new file belongs to "
        << owner_text(saved.new_owner) << ", not to " << owner_text(saved.old_owner)
        << " as the old one did (only a privileged user may give a file to another user, or to a "
           "group"
           " it is not in)\n";
}

}  // namespace

int import_apertium_command(const std::vector<std::string>& args, cli_io& io) {
  std::string path = lexicon_file_name;
  if (const auto status = parse_command_with_value("zorvalen import-apertium", "--lexicon", path,
                                                   args, import_apertium_usage, io))
    return *status;

  std::string stream;
  try {
    stream = read_whole_input(io.in);
  } catch (const input_error& e) {
    io.err << "zorvalen import-apertium: standard input: " << e.what()
           << "; the lexicon file is unchanged\n";
    return exit_status::failure;
  }

  // The lexicon is read, changed and written back under its lock, so that
  // an import running at the same time adds its words after this one's
  // instead of over them. Everything is read and checked before the file
  // is touched, so a bad lexicon file or a broken stream leaves it as it
  // was.
  import_counts counts;
  save_outcome saved;
  try {
    const file_lock lock(link_target(path), [&] {
      io.err << "zorvalen import-apertium: " << path
             << ": waiting for another program that is changing it\n";
    });
    lexicon lex;
    const bool existed = file_to_read(path);
    if (existed && !load_lexicon_for_cli(lex, path, io.err)) return exit_status::failure;
    try {
      counts = import_apertium(lex, stream, looks_like_utf8(stream));
    } catch (const apertium_format_error& e) {
      io.err << "zorvalen import-apertium: standard input, byte " << e.offset() << ": " << e.what()
             << "; the lexicon file is unchanged\n";
      return exit_status::failure;
    }
    if (counts.entries_added > 0 || !existed) saved = save_facts_with_backup(lex, path);
  } catch (const runtime_error& e) {
    report_file_error(io.err, path, e);
    return exit_status::failure;
  }
  tell_save_outcome(io.err, path, saved);
  print_counts(io.out, counts);
  return exit_status::ok;
}

}  // namespace zv
