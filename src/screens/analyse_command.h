#pragma once
// The "ANALITZAR" command: reads sentences, has unknown words classified,
// lists the words with their classes, parses and draws the tree.
#include <string>

#include "lexicon/lexicon.h"
#include "terminal/console.h"
#include "terminal/line_editor.h"

namespace zv {

bool analyse_command(console& con, lexicon& lex, line_editor& lines);
bool sentence_loop(console& con, lexicon& lex, line_editor& lines);
bool analyse_sentence(console& con, lexicon& lex, const std::string& line);

}  // namespace zv
