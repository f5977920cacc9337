/*
 * Runs the screen's sentence analysis: it reads a line, resolves its words with the user, shows
 * their classes and has them analysed, again and again. analyse_command prepares window 1 and
 * enters sentence_loop, which hands each line to analyse_sentence and stops when that gives false.
 * One lexicon, the caller's, goes by reference through every step.
 */
#include "shell/analyse_command.h"

#include "analysis/builtin_grammars.h"
#include "analysis/grammar_drawing.h"
#include "analysis/sentence_search.h"
#include "lexicon/tokenizer.h"
#include "shell/unknown_words.h"
#include "shell/word_class_listing.h"
#include "toolkit/cp437.h"

namespace zv {
namespace {

// The two lists run in step: columns[i] belongs to words[i], so an entry must be added to both or
// to neither.
struct split_words_result {
  std::vector<std::string> words;
  std::vector<int> columns;
};

// Cuts the line into words, resolving each unknown word with the user as
// soon as it is cut; an unanswered question (Ctrl-Z) ends the list there.
split_words_result split_sentence(console& con, lexicon& lex, int column, std::string_view text) {
  split_words_result out;
  while (const auto next = front_token(text)) {
    const std::string token(next->token);
    // Leaving before the push drops this word and the rest of the line, but the words already cut
    // are still analysed.
    if (!check_word(con, lex, token)) break;
    con.set_cursor(1, 32);
    con.write_text("...ANALITZANT...");
    out.words.push_back(token);
    out.columns.push_back(word_column(column, token.size()));
    column = next_word_start(column, token.size());
    text = next->rest;
  }
  return out;
}

void write_not_recognised(console& con) {
  con.set_window_attr(0x07);
  con.new_line();
  con.beep();
  con.write_text("  " + std::string(not_recognised_message) + " \n");
  con.write_text("      (F8 per editar frase antiga) <<\n");
}

}  // namespace

bool analyse_command(console& con, lexicon& lex, line_editor& lines) {
  con.shift_window(1);
  con.set_window_attr(0x00);
  con.clear_window();
  con.set_window_attr(0x1E);
  con.set_cursor(1, 20);
  con.write_text(" * EXEMPLE: el meu avi agafa el seu abric *");
  con.set_window_attr(0x0E);
  sentence_loop(con, lex, lines);
  con.clear_window();
  return true;
}

bool sentence_loop(console& con, lexicon& lex, line_editor& lines) {
  for (;;) {
    con.set_window_attr(0x02);
    con.set_cursor(4, 5);
    con.write_text("ESCRIU UNA FRASE:");
    con.set_cursor(6, 5);
    con.write_text("?");
    // Back onto the question mark, so that the input starts in its place.
    con.set_cursor(6, 5);
    con.set_window_attr(0x0E);
    const auto line = lines.read_line(con);
    if (!line || line->empty()) return false;
    if (!analyse_sentence(con, lex, *line)) return false;
  }
}

bool analyse_sentence(console& con, lexicon& lex, const std::string& line) {
  con.clear_window();
  const auto sentence = split_sentence(con, lex, 4, line);
  show_word_classes(con, lex, sentence.words);
  const std::string root_label = " " + line + " ";
  const grammar& g = program_grammar();
  const bool recognised =
      is_default_grammar(g)
          ? analyse_words(con, lex, sentence.words, sentence.columns, root_label).recognised
          : analyse_with_grammar(con, g, lex, sentence.words, sentence.columns, root_label)
                .recognised;
  // The message is left standing and the loop asks again at once. A recognised sentence instead
  // waits for a key before the window is cleared, and a read that gives no key ends the loop.
  if (!recognised) {
    write_not_recognised(con);
    return true;
  }
  if (!con.read_char()) return false;
  con.clear_window();
  return true;
}

}  // namespace zv
