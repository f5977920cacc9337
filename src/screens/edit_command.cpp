#include <sys/stat.h>

#include <cerrno>
#include <optional>
#include <string>

#include "base/files.h"
#include "screens/file_commands.h"
#include "service/file_names.h"
#include "terminal/key_reader.h"
#include "terminal/text_editor.h"

namespace zv {
namespace {

// A missing file is edited as an empty text, so that the first lexicon can
// be typed in. A file that is there but cannot be read is not taken for an
// empty one: its error stops the command before anything could replace it.
// The version read is noted, so that writing the edited text over it
// keeps no numbered backup of it (files.h).
std::string lexicon_file_text() {
  struct stat info;
  if (::stat(lexicon_file_name, &info) != 0 && errno == ENOENT) return {};
  const std::optional<file_version> before = current_version(lexicon_file_name);
  std::string text = read_file_text(lexicon_file_name);
  remember_version_read(lexicon_file_name, before);
  return text;
}

bool wants_to_save(console& con) {
  con.new_line();
  con.write_text("  Desitja gravar les modificacions? (s/n) ");
  // A whole keystroke, so that an extended key (a "no") leaves no scan code
  // behind for the main menu.
  const auto answer = read_key(con);
  con.clear_window();
  return answer && answer->k == key::kind::char_ && (answer->ch == 's' || answer->ch == 'S');
}

}  // namespace

bool edit_command(console& con, lexicon& lex) {
  con.shift_window(2);
  con.set_window_attr(0x0E);
  const std::string text = lexicon_file_text();
  const std::string edited = edit_text(con, text);
  con.clear_window();
  if (edited == text) return false;
  if (!wants_to_save(con)) return false;
  // The old file becomes "analisis.bak" only once the new one is complete.
  // A write that fails leaves the file and the lexicon in memory as they
  // were.
  if (!save_or_report(con, [&edited] { write_file_text(lexicon_file_name, edited); })) return false;
  lex.clear_facts();
  return load_command(con, lex);
}

}  // namespace zv
