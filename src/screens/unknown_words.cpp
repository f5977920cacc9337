/*
 * Finds out whether any word class holds a word and, when none does, tells the user and offers to
 * add it. check_word leads: it warns, reads one key and hands it to update_unknown_word, which on
 * 's' shows the class menu and passes the choice to add_word_of_class. One table serves both the
 * menu and the step from choice to class, so its order binds the two.
 */
#include "screens/unknown_words.h"

#include <string>
#include <vector>

#include "screens/class_menu.h"

namespace zv {
namespace {

struct class_question {
  const char* item;
  word_class cls;
};

// The menu's items in the order of its choices, blanks included: they set
// the menu's width.
constexpr class_question kQuestions[] = {
    {" És un verb ? ", word_class::verb},         {" És un substantiu ? ", word_class::sust},
    {" És nom propi ? ", word_class::propio},     {" És un pronom ?  ", word_class::pronom},
    {" És un relatiu ? ", word_class::rel},       {" És un article ? ", word_class::art},
    {" És un adjectiu ?", word_class::adj},       {" És un adverbi ?", word_class::adv},
    {" És una conjunció ?", word_class::conjunc}, {" És una preposició ? ", word_class::prepos},
};

bool is_known(const lexicon& lex, std::string_view word) {
  for (const word_class c : all_word_classes)
    if (lex.has_word(c, word)) return true;
  return false;
}

}  // namespace

// Choices count from 1: choice 1 reads kQuestions[0], the verbs, and 10 the last row, the
// prepositions. A choice outside 1 to 10 adds nothing.
void add_word_of_class(lexicon& lex, int choice, std::string_view word) {
  if (choice < 1 || choice > 10) return;
  const word_class cls = kQuestions[choice - 1].cls;
  lex.add_fact(cls, word);
  // A verb in the infinitive brings its stem along (cantar, cant).
  if (cls == word_class::verb && word.size() >= 2 && word.back() == 'r')
    lex.add_fact(word_class::verb, word.substr(0, word.size() - 2));
}

void update_unknown_word(console& con, lexicon& lex, std::string_view word, uint8_t answer) {
  // Only a lowercase 's' goes on; any other key, 'S' included, leaves the lexicon as it was.
  if (answer != 's') return;
  static const std::vector<std::string> items = class_menu_items(kQuestions);
  const auto choice = class_menu(con, items, "");
  if (choice) add_word_of_class(lex, *choice, word);
}

bool check_word(console& con, lexicon& lex, std::string_view word) {
  if (is_known(lex, word)) return true;
  con.set_window_attr(0x07);
  con.clear_window();
  con.beep();
  con.new_line();
  con.write_text(" >> Paraula no reconeguda : ");
  con.set_window_attr(0x1E);
  con.write_text(" ");
  con.write_text(word);
  con.write_text(" ");
  con.set_window_attr(0x07);
  con.write_text(" <<");
  con.new_line();
  con.new_line();
  con.set_window_attr(0x0F);
  con.write_text("  Actualitzo paraula (s/n) ?:");
  const auto answer = con.read_char();
  // With no key read, the prompt stays in the window, since the clearing below is skipped.
  if (!answer) return false;
  update_unknown_word(con, lex, word, *answer);
  con.new_line();
  con.clear_window();
  return true;
}

}  // namespace zv
