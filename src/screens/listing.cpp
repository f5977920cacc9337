#include "screens/listing.h"

#include <array>
#include <string>
#include <vector>

#include "grid/cp437.h"
#include "screens/class_menu.h"
#include "terminal/key_reader.h"

namespace zv {
namespace {

struct listed_class {
  const char* item;
  word_class cls;
  const char* heading;
  // Not the heading's length: each underline has a length of its own.
  const char* underline;
};

constexpr std::array<listed_class, word_class_count> listed_classes = {{
    {" Verbs", word_class::verb, "   VERBS:", "   *******"},
    {" Substantius", word_class::sust, "   SUBSTANTIUS:", "   **********"},
    {" N.Propis", word_class::propio, "   N.PROPIS:", "   *********"},
    {" Pronoms ", word_class::pronom, "   PRONOMS:", "   **********"},
    {" Relatius", word_class::rel, "   RELATIUS:", "   *********"},
    {" Articles", word_class::art, "   ARTICLES:", "   *********"},
    {" Adjectius", word_class::adj, "   ADJECTIUS:", "   *********"},
    {" Adverbis", word_class::adv, "   ADVERBIS:", "   *********"},
    {" Conjuncions", word_class::conjunc, "   CONJUNCIONS:", "   ************"},
    {" Preposicions ", word_class::prepos, "   PREPOSICIONS:", "   *************"},
}};

}  // namespace

bool listing_command(console& con, const lexicon& lex) {
  static const std::vector<std::string> items = class_menu_items(listed_classes);
  class_menu_until_esc(con, items, " MOSTRAR ",
                       [&](int choice) { show_class_words(con, lex, choice); });
  return true;
}

void show_class_words(console& con, const lexicon& lex, int choice) {
  if (choice < 1 || choice > word_class_count) return;
  const listed_class& shown = listed_classes[static_cast<std::size_t>(choice - 1)];
  con.shift_window(2);
  con.set_window_attr(0x0E);
  con.clear_window();
  con.new_line();
  con.write_text(shown.heading);
  con.new_line();
  con.write_text(shown.underline);
  con.new_line();
  if (shown.cls == word_class::verb) con.set_window_attr(0x02);
  // The words run on and wrap where the edge cuts them; a long table just
  // scrolls its start, heading included, out of sight.
  lex.each_word(shown.cls, [&](std::string_view word) {
    con.write_text("  ");
    con.write_text(word);
    con.write_text("  ");
  });
  con.new_line();
  wait_any_key(con);
  con.clear_window();
}

void wait_any_key(console& con) {
  con.set_window_attr(0x0E);
  con.new_line();
  con.new_line();
  con.write_text("  >> Prémer qualsevol tecla... "_cp);
  // The whole keystroke is taken, so that no scan code is left over for
  // the class menu to read as a letter.
  read_key(con);
}

}  // namespace zv
