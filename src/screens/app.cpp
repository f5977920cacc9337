#include "screens/app.h"

#include <array>
#include <new>

#include "base/errors.h"
#include "grid/cp437.h"
#include "screens/analyse_command.h"
#include "screens/file_commands.h"
#include "screens/listing.h"
#include "screens/text_file_command.h"
#include "screens/word_entry.h"
#include "service/file_names.h"
#include "terminal/key_reader.h"
#include "terminal/popup_menu.h"

namespace zv {
namespace {

bool nothing(application&) { return false; }

bool show_text(application& app, const char* name) {
  if (!show_text_file(app.con(), name)) return false;
  app.con().clear_window();
  return true;
}

struct menu_entry {
  const char* label;
  bool (*command)(application& app);
};

// The main menu, item by item in the order shown (item 1 first): its label
// and its command. Esc (item 0) does what the last item does.
const std::array<menu_entry, 12> main_menu = {{
    {"  ANALITZAR  ", [](application& a) { return analyse_command(a.con(), a.lex(), a.lines()); }},
    {"  Carregar ", [](application& a) { return load_command(a.con(), a.lex()); }},
    {"  Esborrar ", [](application& a) { return erase_command(a.con(), a.lex()); }},
    {"  Mostrar ", [](application& a) { return listing_command(a.con(), a.lex()); }},
    {"  Actualitzar ",
     [](application& a) { return word_entry_command(a.con(), a.lex(), a.lines()); }},
    {"  Gravar", [](application& a) { return save_command(a.con(), a.lex()); }},
    {"  ----------- ", nothing},
    {"  Editar", [](application& a) { return edit_command(a.con(), a.lex()); }},
    {"  ----------- ", nothing},
    {"  Tutor", [](application& a) { return show_text(a, tutorial_file_name); }},
    {"  Ajuda  ", [](application& a) { return show_text(a, help_file_name); }},
    {"  SORTIR", [](application& a) { return a.exit_command(); }},
}};

}  // namespace

const std::vector<std::string>& main_menu_items() {
  static const std::vector<std::string> items = [] {
    std::vector<std::string> labels;
    for (const menu_entry& e : main_menu) labels.emplace_back(e.label);
    return labels;
  }();
  return items;
}

application::application(terminal& t) : con_(t) {}

void application::start_up() {
  con_.open_window(1, 0x0E, 0x1E, " \xC4\xC4\xC4\xC4 ZORVALEN \xC4\xC4\xC4\xC4 ", 0, 0, 25, 80);
  con_.open_window(2, 0x0E, 0x1E, "", 1, 1, 23, 78);
  con_.open_window(3, 0x1F, 0x1E, "", 6, 20, 10, 40);
}

int application::main_menu_loop() {
  for (;;) {
    con_.shift_window(2);
    con_.set_window_attr(0x00);
    con_.clear_window();
    const auto item = popup_menu(con_, 2, 2, 0x70, 0x4F, main_menu_items(), "VOCABULARI", 2);
    // A menu left with Ctrl-Z simply comes back.
    if (item) run_command(*item);
    if (exit_status_) return *exit_status_;
  }
}

bool application::run_command(int item) {
  const int items = static_cast<int>(main_menu.size());
  if (item == 0) item = items;
  if (item < 1 || item > items) return false;
  return main_menu[static_cast<std::size_t>(item - 1)].command(*this);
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
  exit_status_ = 0;
  return true;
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
  int number;
  try {
    start_up();
    return {main_menu_loop(), 0};
  } catch (const runtime_error& e) {
    number = e.number();
  } catch (const std::bad_alloc&) {
    // Out of memory outside a load ends the program as any other error
    // does; the memory that was being asked for is free again for the
    // report.
    number = error_code::out_of_memory;
  }
  try {
    report_error(number);
  } catch (const runtime_error&) {
    // The report itself could not be shown; the number still goes out.
  } catch (const std::bad_alloc&) {
  }
  return {1, number};
}

program_result run_program(terminal& t) {
  application app(t);
  return app.run();
}

}  // namespace zv
