#pragma once
// The "Actualitzar" command: new words typed by hand into a chosen class.
#include <optional>
#include <string>

#include "lexicon/lexicon.h"
#include "terminal/console.h"
#include "terminal/line_editor.h"

namespace zv {

bool word_entry_command(console& con, lexicon& lex, line_editor& lines);
void enter_word(console& con, lexicon& lex, line_editor& lines, int choice);
std::optional<std::string> ask_new_word(console& con, line_editor& lines,
                                        const std::string& prompt_name);

}  // namespace zv
