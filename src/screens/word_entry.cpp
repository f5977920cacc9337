#include "screens/word_entry.h"

#include <array>
#include <vector>

#include "grid/cp437.h"
#include "screens/class_menu.h"

namespace zv {
namespace {

struct entry_class {
  const char* item;
  word_class cls;
  const char* prompt_name;  // UTF-8 here, code page 437 on the screen
};

constexpr std::array<entry_class, word_class_count> entry_classes = {{
    {" Verbs", word_class::verb, "verb"},
    {" Substantius", word_class::sust, "substantiu"},
    {" N. Propis", word_class::propio, "nom propi"},
    {" Pronoms", word_class::pronom, "pronom"},
    {" Relatius", word_class::rel, "relatiu"},
    {" Articles", word_class::art, "article"},
    {" Adjectius", word_class::adj, "adjectiu"},
    {" Adverbis", word_class::adv, "adverbi"},
    {" Conjuncions", word_class::conjunc, "conjunció"},
    {" Preposicions", word_class::prepos, "preposició"},
}};

}  // namespace

bool word_entry_command(console& con, lexicon& lex, line_editor& lines) {
  static const std::vector<std::string> items = class_menu_items(entry_classes);
  class_menu_until_esc(con, items, " AFEGIR ",
                       [&](int choice) { enter_word(con, lex, lines, choice); });
  return true;
}

void enter_word(console& con, lexicon& lex, line_editor& lines, int choice) {
  if (choice < 1 || choice > word_class_count) return;
  const entry_class& chosen = entry_classes[static_cast<std::size_t>(choice - 1)];
  const auto word = ask_new_word(con, lines, utf8_to_cp437(chosen.prompt_name));
  if (!word) return;
  lex.add_fact(chosen.cls, *word);
  if (chosen.cls != word_class::verb) return;
  // An infinitive in -r also gives its stem and the stem's negative form;
  // "ar" therefore adds the empty word and "no_".
  if (word->size() >= 2 && word->back() == 'r') {
    const std::string stem = word->substr(0, word->size() - 2);
    lex.add_fact(word_class::verb, stem);
    lex.add_fact(word_class::verb, "no_" + stem);
  }
}

std::optional<std::string> ask_new_word(console& con, line_editor& lines,
                                        const std::string& prompt_name) {
  con.shift_window(2);
  con.set_window_attr(0x02);
  con.clear_window();
  con.new_line();
  con.write_text("   Nou ");
  con.write_text(prompt_name);
  con.write_text(" ?: ");
  con.set_window_attr(0x0E);
  // On Esc the prompt is left standing: the class menu comes back over it.
  auto line = lines.read_line(con);
  if (!line) return std::nullopt;
  con.clear_window();
  if (line->empty()) return std::nullopt;
  return line;
}

}  // namespace zv
