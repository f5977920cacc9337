#pragma once
// The grammars built into the program: the texts of data/grammars/*.gram,
// carried in generated sources, and the grammars read from them.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/grammar_file.h"

namespace zv {

struct builtin_grammar_source {
  std::string_view name, text;
};

// Every built-in grammar's text, by name in alphabetical order.
std::span<const builtin_grammar_source> builtin_grammar_sources();

// The name of the grammar the program analyses with unless told otherwise.
inline constexpr std::string_view default_grammar_name = "basica";

// The built-in grammar of this name, read once; nullptr when there is none.
const grammar* builtin_grammar(std::string_view name);
// The default grammar.
const grammar& default_grammar();
// Whether `g` is the default grammar itself (the program's own analysis and
// drawing apply to it).
bool is_default_grammar(const grammar& g);

// The grammar that `--grammar` names: a built-in grammar's name, or else a
// grammar file. Throws grammar_choice_error with every error already in the
// form FILE:LINE:COLUMN: message, one per line.
const grammar& choose_grammar(std::string_view name_or_file);

struct grammar_choice_error {
  std::string text;
  bool from_file = false;  // the text is the file's errors, each with its place
};

// The grammar the interactive program analyses with (chosen once, before
// it starts; the default grammar unless chosen).
const grammar& program_grammar();
void set_program_grammar(const grammar& g);

// The names of the built-in grammars, separated by ", ".
std::string builtin_grammar_names();

}  // namespace zv
