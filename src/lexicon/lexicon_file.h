#pragma once
// The lexicon file: one line `class("word")` per word, CR LF line ends,
// tables in class order. Reading stops at the first bad line with error
// 1103, 1107, 1108 or 1109 (see fact_line.h), a load_error that says where
// it stopped.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "base/errors.h"
#include "base/files.h"
#include "lexicon/fact_line.h"
#include "lexicon/lexicon.h"

namespace zv {

// Where a load stopped: the bad line as read (code page 437, no carriage
// returns), how many of its characters the reader had consumed, and the
// position of the line's start in the file, counting one character per line
// end. Characters, not bytes, when the file was UTF-8.
struct load_error_position {
  std::string line;
  int consumed = 0;
  std::uint64_t file_position = 0;
};

// What a bad line raises: its number (1103, 1107, 1108 or 1109) and where
// it stands, carried to whoever reports it.
class load_error : public runtime_error {
 public:
  load_error(int number, load_error_position where, const std::string& detail)
      : runtime_error(number, detail), where_(std::move(where)) {}
  const load_error_position& where() const { return where_; }

 private:
  load_error_position where_;
};

// Creates or truncates `path` and writes the whole lexicon to it. An empty
// lexicon gives an empty file. Error 1003 if it cannot be created, 1028 if
// any write fails.
void save_facts(const lexicon& lex, const std::string& path);

// The same contents through write_file_with_backup (files.h): the new file
// is complete before it takes the name `path`, and the previous one becomes
// its ".bak" (and its ".~N~" when this program had not loaded or written
// it). This is the save that loses nothing when the disk is full.
save_outcome save_facts_with_backup(const lexicon& lex, const std::string& path);

// The text that save_facts writes.
std::string facts_text(const lexicon& lex);

// Appends the words of the file `path` to `lex`, line by line, in file
// order. The file is read as code page 437, or converted from UTF-8 when it
// is valid UTF-8 with a multi-byte sequence. Error 1002 if it cannot be
// opened or read; on a bad line the words of the lines before it stay.
// Text after a fact on its line is ignored. A whole load that ignored
// nothing notes the version read (remember_version_read in files.h), so
// that saving over it keeps no numbered backup of it; after one that
// ignored text the next save keeps the file as it was, as NAME.~N~.
// Out of memory, std::bad_alloc, with the words read before it.
void load_facts(lexicon& lex, const std::string& path);

// The start of a bad line for a message of one line: at most `most`
// characters, and "..." after them when the line is longer.
std::string start_of_line(std::string_view line, std::size_t most = 80);

// How a load spreads over the cores. A file of at least `parallel_from`
// bytes is read whole, cut at line ends into pieces of about `piece_size`
// bytes (0: a few pieces per thread), and the pieces are parsed on
// `threads` threads (0: one per core, one under a limit on the address
// space) and joined in file order; a smaller file, or one thread, is read
// line by line in small pieces. Both give the same words, order, error and
// position. A piece size other than 0 always takes the first way, so that
// tests can put piece boundaries anywhere. When the first way cannot have
// its memory (the whole file, the words of the pieces), the load goes the
// second way, which needs little more than the lexicon.
struct load_options {
  unsigned threads = 0;
  std::size_t piece_size = 0;
  std::size_t parallel_from = std::size_t{1} << 20;
};
// True when no line had text after its fact.
bool load_facts(lexicon& lex, const std::string& path, const load_options& options);

// The same reader over text already in code page 437.
void load_facts_from_text(lexicon& lex, std::string_view text);

}  // namespace zv
