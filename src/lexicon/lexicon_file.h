#pragma once
// The lexicon file: one line `class("word")` per word, CR LF line ends,
// tables in class order. Reading stops at the first bad line with error
// 1103, 1107, 1108 or 1109 (see fact_line.h) and records where it stopped.
#include <string>
#include <string_view>

#include "lexicon/fact_line.h"
#include "lexicon/lexicon.h"

namespace zv {

// Where the last load stopped: the bad line as read (code page 437, no
// carriage returns), how many of its characters the reader had consumed,
// and the position of the line's start in the file, counting one character
// per line end. Characters, not bytes, when the file was UTF-8.
struct load_error_info {
  std::string line;
  int consumed = 0;
  double file_position = 0;
};

// The position recorded by the last load error; reset when a load starts.
const load_error_info& load_error_position();

// Creates or truncates `path` and writes the whole lexicon to it. An empty
// lexicon gives an empty file. Error 1003 if it cannot be created, 1028 if
// any write fails.
void save_facts(const lexicon& lex, const std::string& path);

// The same contents through write_file_with_backup (files.h): the new file
// is complete before it takes the name `path`, and the previous one becomes
// its ".bak". This is the save that loses nothing when the disk is full.
void save_facts_with_backup(const lexicon& lex, const std::string& path);

// The text that save_facts writes.
std::string facts_text(const lexicon& lex);

// Appends the words of the file `path` to `lex`, line by line, in file
// order. The file is read as code page 437, or converted from UTF-8 when it
// is valid UTF-8 with a multi-byte sequence. Error 1002 if it cannot be
// opened or read; on a bad line the words of the lines before it stay.
void load_facts(lexicon& lex, const std::string& path);

// The same reader over text already in code page 437.
void load_facts_from_text(lexicon& lex, std::string_view text);

}  // namespace zv
