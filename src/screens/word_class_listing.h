#pragma once
// The list of a sentence's words with the label of each word's class,
// shown before the sentence is parsed.
#include <string>
#include <string_view>
#include <vector>

#include "lexicon/lexicon.h"
#include "terminal/console.h"

namespace zv {

void write_word_class(console& con, const lexicon& lex, std::string_view word);
void list_word_classes(console& con, const lexicon& lex, const std::vector<std::string>& words);
// The list, a prompt, one key (any key, Ctrl-Z included) and a cleared window.
void show_word_classes(console& con, const lexicon& lex, const std::vector<std::string>& words);

}  // namespace zv
