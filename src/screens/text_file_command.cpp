#include "screens/text_file_command.h"

#include "base/files.h"
#include "grid/cp437.h"
#include "terminal/key_reader.h"
#include "terminal/text_viewer.h"

namespace zv {
namespace {

// The work area is blue when this starts, from the attribute the caller
// left; the rows written in other colours stand out of it.
bool show_file_not_found(console& con, const std::string& name) {
  con.clear_window();
  con.shift_window(2);
  con.clear_window();
  con.new_line();
  con.new_line();
  con.write_text("            NO   PUC  DONAR  AJUDA \n\n");
  con.set_window_attr(0x07);
  con.write_text("         Perquè no trobo l'arxiu:\n\n "_cp);
  con.set_window_attr(0x02);
  con.write_text(std::string(15, ' ') + name + std::string(4, ' ') + " \n\n");
  con.set_window_attr(0x07);
  con.write_text(std::string(9, ' ') + "\n\n");
  con.set_window_attr(0x1F);
  con.write_text("      Prémer qualsevol tecla per continuar... "_cp);
  // The whole keystroke is taken: a scan code left behind would reach the
  // main menu as a letter, and Home (71, "G") would save the lexicon.
  if (!read_key(con)) return false;
  con.clear_window();
  return true;
}

}  // namespace

bool show_text_file(console& con, const std::string& name) {
  con.shift_window(2);
  con.clear_window();
  con.set_window_attr(0x1F);
  if (!file_exists(name)) return show_file_not_found(con, name);
  view_text(con, read_file_text(name));
  return true;
}

}  // namespace zv
