#pragma once
// The "Mostrar" command: the words of one word class at a time.
#include "lexicon/lexicon.h"
#include "terminal/console.h"

namespace zv {

bool listing_command(console& con, const lexicon& lex);
void show_class_words(console& con, const lexicon& lex, int choice);
void wait_any_key(console& con);

}  // namespace zv
