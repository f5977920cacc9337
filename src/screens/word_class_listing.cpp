/*
 * Writes each word of a sentence beside its class label, one colour for each part, then holds the
 * list until a key is read and clears the window.
 */
#include "screens/word_class_listing.h"

#include "grid/cp437.h"
#include "lexicon/word_classes.h"

namespace zv {

void write_word_class(console& con, const lexicon& lex, std::string_view word) {
  con.write_text(word_class_label(lex, word));
}

void list_word_classes(console& con, const lexicon& lex, const std::vector<std::string>& words) {
  for (const auto& word : words) {
    con.new_line();
    con.set_window_attr(0x0E);
    con.write_text("   ");
    con.set_window_attr(0x70);
    con.write_text(" " + word + " ");
    con.set_window_attr(0x0E);
    con.write_text(" : ");
    con.set_window_attr(0x02);
    write_word_class(con, lex, word);
    con.new_line();
  }
}

void show_word_classes(console& con, const lexicon& lex, const std::vector<std::string>& words) {
  list_word_classes(con, lex, words);
  con.new_line();
  con.set_window_attr(0x07);
  con.write_text(" Prémer una tecla per fer una anàlisi sintàctica."_cp);
  // The key's value is dropped; the read is there so that the list is not cleared before it can be
  // read.
  con.read_char();
  con.clear_window();
}

}  // namespace zv
