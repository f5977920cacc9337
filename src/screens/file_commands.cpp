#include "screens/file_commands.h"

#include "base/errors.h"
#include "grid/cp437.h"
#include "lexicon/lexicon_file.h"
#include "service/file_names.h"
#include "terminal/key_reader.h"

namespace zv {

void show_one_moment(console& con) {
  con.shift_window(3);
  con.set_window_attr(0x1E);
  con.clear_window();
  con.new_line();
  con.new_line();
  con.write_text("            UN MOMENT");
  con.new_line();
}

bool erase_command(console& con, lexicon& lex) {
  show_one_moment(con);
  con.write_text("    Estic esborrant el vocabulari");
  con.new_line();
  con.write_text("       de la meva memòria."_cp);
  con.new_line();
  lex.clear_facts();
  return true;
}

// Not the error report of an error that ends the program: the lexicon
// stays in memory, to be saved once the disk has room.
bool save_or_report(console& con, const std::function<void()>& write) {
  try {
    write();
    return true;
  } catch (const runtime_error& e) {
    if (e.number() != error_code::cannot_write_file) throw;
    con.shift_window(3);
    con.set_window_attr(0x1E);
    con.clear_window();
    con.beep();
    con.set_window_attr(0x1F);
    con.write_text("      VOCABULARI NO GRAVAT");
    con.new_line();
    con.write_text("  Error " + std::to_string(e.number()) + ": " + error_text(e.number()));
    con.new_line();
    con.write_text("  L'arxiu no ha canviat.");
    con.new_line();
    con.write_text(" Prémer qualsevol tecla"_cp);
    (void)read_key(con);
    return false;
  }
}

// The new file is written whole under a temporary name; the old one also
// becomes "analisis.bak", and only then does the new one take the name
// "analisis.len" in a single rename, so a full disk or a folder that cannot
// be written stops the save with its error while "analisis.len" still holds
// the last good file, and a reader never finds it missing. Deleting the old
// backup first, or writing straight into "analisis.len", would lose it. A
// save of what the file already holds changes nothing, so saving twice
// keeps the backup. Without an "analisis.len" there is nothing to back up
// and the file is just written; one that is there but cannot be read, or
// is no regular file, stops the save with error 1002 (files.h). A file
// this session never had is kept as "analisis.len.~N~" as well; a save
// that cannot keep the file's owner still saves, and the screen has no
// place to say so.
bool save_command(console& con, const lexicon& lex) {
  return save_or_report(con, [&lex] { (void)save_facts_with_backup(lex, lexicon_file_name); });
}

}  // namespace zv
