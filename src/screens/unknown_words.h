#pragma once
// Words of a sentence that the lexicon lacks: the user is told, asked
// whether to add the word, and picks its class from a menu of questions.
#include <cstdint>
#include <string_view>

#include "lexicon/lexicon.h"
#include "terminal/console.h"

namespace zv {

// Succeeds at once for a known word, and after the user's answer for an
// unknown one (whatever the answer); fails only when the answer cannot be
// read (Ctrl-Z).
bool check_word(console& con, lexicon& lex, std::string_view word);
void update_unknown_word(console& con, lexicon& lex, std::string_view word, uint8_t answer);
void add_word_of_class(lexicon& lex, int choice, std::string_view word);

}  // namespace zv
