#include <new>
#include <string>

#include "base/errors.h"
#include "base/files.h"
#include "grid/cp437.h"
#include "lexicon/lexicon_file.h"
#include "screens/file_commands.h"
#include "service/file_names.h"
#include "terminal/key_reader.h"

namespace zv {
namespace {

// The waits for "any key" take a whole keystroke. Reading only the first
// half of an extended key would leave its scan code for the main menu, which
// takes it for a letter: Home would pick "  Gravar" and Del "  SORTIR".
bool wait_for_any_key(console& con) { return read_key(con).has_value(); }

// The load succeeds after this screen: a missing file is no load error, and
// the lexicon is left as it was.
bool show_file_not_found(console& con) {
  con.shift_window(3);
  con.set_window_attr(0x1F);
  con.clear_window();
  con.new_line();
  con.new_line();
  con.beep();
  con.write_text("           NO CARREGAT  ");
  con.new_line();
  con.write_text("      NO  TROBO:  ANALISIS.LEN  ");
  con.new_line();
  con.write_text("   Prémer return per tornar al menú:"_cp);
  return wait_for_any_key(con);
}

}  // namespace

bool load_command(console& con, lexicon& lex) {
  show_one_moment(con);
  con.write_text("    Estic carregant vocabulari");
  // Only a missing file is "not found". One that is there but cannot be
  // read, or is no regular file (a folder, a device, a FIFO that would
  // wait for a writer for ever), raises error 1002 here, before the guard,
  // so that it ends with the error report instead of passing for missing:
  // a save after a "not found" would move it aside.
  if (!file_to_read(lexicon_file_name)) return show_file_not_found(con);
  try {
    load_facts(lex, lexicon_file_name);
    return true;
  } catch (const load_error& e) {
    // The report runs outside the guard: an error while it is shown is not
    // a load error and ends the program like any other.
    report_load_error(con, e.number(), e.where());
    return false;
  } catch (const runtime_error& e) {
    report_load_error(con, e.number(), {});
    return false;
  } catch (const std::bad_alloc&) {
    // The lexicon keeps the words read before, as after a bad line.
    report_load_error(con, error_code::out_of_memory, {});
    return false;
  }
}

bool report_load_error(console& con, int error_number, const load_error_position& where) {
  const bool out_of_memory = error_number == error_code::out_of_memory;
  if (!is_syntax_error(error_number) && !out_of_memory) return false;
  // Window 3 is still active, in the attribute the load left: the clear
  // uses it, and only the text that follows is bright white.
  con.clear_window();
  con.beep();
  con.set_window_attr(0x1F);
  con.write_text("      VOCABULARI NO CARREGAT");
  con.new_line();
  if (out_of_memory) {
    // No line to show: the number and its text, in the place of the
    // syntax error's heading.
    con.write_text("      Error " + std::to_string(error_number) + ": " + error_text(error_number));
    con.new_line();
    con.write_text(" Prémer qualsevol tecla"_cp);
    wait_for_any_key(con);
    return true;
  }
  con.write_text("      Error/s en l'arxiu ");
  con.new_line();
  con.write_text(" En :  ");
  con.write_text(where.line);
  con.new_line();
  con.write_text(" Línia : "_cp);
  con.write_int(where.consumed);
  con.new_line();
  con.write_text(" Posició en l'arxiu : "_cp);
  // Shown as the reader's real number always was: "%g", so that a position
  // past a million reads 1.23457e+06.
  con.write_real(static_cast<double>(where.file_position));
  con.new_line();
  con.write_text(" Prémer qualsevol tecla"_cp);
  wait_for_any_key(con);
  return true;
}

}  // namespace zv
