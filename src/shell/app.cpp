#include "shell/app.h"

#include "shell/analyse_command.h"
#include "shell/file_commands.h"
#include "shell/listing.h"
#include "shell/text_file_command.h"
#include "shell/word_entry.h"
#include "toolkit/cp437.h"
#include "toolkit/errors.h"
#include "toolkit/key_reader.h"
#include "toolkit/popup_menu.h"

namespace zv {
namespace {

// A confirmed exit unwinds the menu loop up to run(), which turns it into
// the exit status.
struct program_exit {
  int status;
};

}  // namespace

const std::vector<std::string>& main_menu_items() {
  static const std::vector<std::string> items = {
      "  ANALITZAR  ",  "  Carregar ", "  Esborrar ",    "  Mostrar ",
      "  Actualitzar ", "  Gravar",    "  ----------- ", "  Editar",
      "  ----------- ", "  Tutor",     "  Ajuda  ",      "  SORTIR"};
  return items;
}

application::application(terminal& t) : con_(t) {}

void application::start_up() {
  con_.open_window(1, 0x0E, 0x1E, " \xC4\xC4\xC4\xC4 ZORVALEN \xC4\xC4\xC4\xC4 ", 0, 0, 25, 80);
  con_.open_window(2, 0x0E, 0x1E, "", 1, 1, 23, 78);
  con_.open_window(3, 0x1F, 0x1E, "", 6, 20, 10, 40);
}

void application::main_menu_loop() {
  for (;;) {
    con_.shift_window(2);
    con_.set_window_attr(0x00);
    con_.clear_window();
    const auto item = popup_menu(con_, 2, 2, 0x70, 0x4F, main_menu_items(), "VOCABULARI", 2);
    // A menu left with Ctrl-Z simply comes back.
    if (item) run_command(*item);
  }
}

bool application::run_command(int item) {
  switch (item) {
    case 0:
    case 12:
      return exit_command();
    case 1:
      return analyse_command(con_, lex_, lines_);
    case 2:
      return load_command(con_, lex_);
    case 3:
      return erase_command(con_, lex_);
    case 4:
      return listing_command(con_, lex_);
    case 5:
      return word_entry_command(con_, lex_, lines_);
    case 6:
      return save_command(con_, lex_);
    case 8:
      return edit_command(con_, lex_);
    case 10:
    case 11:
      if (!show_text_file(con_, item == 10 ? "analisis.tut" : "analisis.hlp")) return false;
      con_.clear_window();
      return true;
    default:
      return false;
  }
}

bool application::exit_command() {
  con_.shift_window(3);
  con_.clear_window();
  con_.set_window_attr(0x4F);
  con_.set_cursor(2, 6);
  con_.write_text(std::string(26, ' '));
  con_.set_cursor(3, 6);
  con_.write_text("  Estàs segur (s/n): ?  "_cp);
  con_.set_cursor(4, 6);
  con_.write_text(std::string(26, ' '));
  con_.set_window_attr(0x0E);
  con_.set_cursor(3, 29);
  // A whole keystroke: the scan code of an extended key left behind would
  // reach the main menu as a letter (Home as "G" would save the lexicon).
  const auto answer = read_key(con_);
  if (!answer || *answer != key::character('s')) return false;
  con_.set_window_attr(0x00);
  con_.clear_window();
  con_.remove_window(1);
  con_.remove_window(2);
  con_.remove_window(3);
  con_.set_window_attr(0x0E);
  con_.new_line();
  con_.new_line();
  throw program_exit{0};
}

// The report stands in a red box of its own over whatever was on the
// screen; the program ends after the key.
void application::report_error(int number) {
  while (con_.active_window() == popup_window_number) con_.remove_window();
  const int row = 8, column = 14, height = 8, width = 52;
  con_.open_window(127, 0x4F, 0x4E, " ERROR ", row, column, height, width);
  con_.new_line();
  con_.write_text("  Error ");
  con_.write_int(number);
  con_.write_text(": " + error_text(number));
  con_.new_line();
  con_.new_line();
  con_.write_text("  El programa s'acaba."_cp);
  con_.new_line();
  con_.write_text("  Prémer qualsevol tecla per sortir..."_cp);
  con_.read_char();
}

program_result application::run() {
  try {
    start_up();
    main_menu_loop();
  } catch (const program_exit& e) {
    return {e.status, 0};
  } catch (const runtime_error& e) {
    try {
      report_error(e.number());
    } catch (const runtime_error&) {
      // The report itself could not be shown; the number still goes out.
    }
    return {1, e.number()};
  }
}

program_result run_program(terminal& t) {
  application app(t);
  return app.run();
}

}  // namespace zv
