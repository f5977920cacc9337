#pragma once
// The grammars built into the program: the texts of data/grammars/*.gram,
// carried in generated sources, and the grammars read from them.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/grammar_file.h"
#include "base/errors.h"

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
// grammar file. Errors: unknown_grammar, grammar_unreadable,
// bad_grammar_file (each fault with its line and column).
result<const grammar*> choose_grammar(std::string_view name_or_file);

// The words of an error of choose_grammar (and grammar_not_builtin), one
// line a fault: "FILE:LINE:COLUMN: fault" for those of a grammar file.
std::string grammar_error_text(const error& e);
// Whether the text of that error names its own place (a grammar file's
// faults), so that no command's name goes before it.
inline bool names_its_place(const error& e) { return e.kind == error_kind::bad_grammar_file; }

// The grammar the interactive program analyses with (chosen once, before
// it starts; the default grammar unless chosen).
const grammar& program_grammar();
void set_program_grammar(const grammar& g);

// The names of the built-in grammars, separated by ", ".
std::string builtin_grammar_names();

}  // namespace zv
