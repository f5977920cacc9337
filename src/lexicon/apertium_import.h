#pragma once
// Reading the stream that the Apertium morphological analyser (lt-proc)
// writes, and turning its analyses into lexicon entries.
//
// The stream holds lexical units ^surface/lemma<tag><tag>/lemma<tag>$ with
// any text between them; a backslash escapes the next character anywhere,
// and [...] outside a unit is a formatting block whose contents are not
// units. An unknown word comes as ^word/*word$. An analysis may join several
// lemmas with "+" (^al/a<pr>+el<det><def><m><sg>$).
#include <cstddef>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lexicon/lexicon.h"
#include "lexicon/word_class.h"

namespace zv {

struct apertium_analysis {
  std::string lemma;              // of the first lemma of a joined analysis
  std::vector<std::string> tags;  // the tags of that first lemma, without < >
  bool joined = false;            // more lemmas followed after "+"
};

struct apertium_unit {
  std::string surface;  // unescaped, in the stream's own encoding
  bool unknown = false;
  std::vector<apertium_analysis> analyses;
};

// Goes through a stream one unit at a time. The stream must outlive the
// reader.
class apertium_reader {
 public:
  explicit apertium_reader(std::string_view stream) : in_(stream) {}

  // Fills `unit` with the next unit; false at the end of the stream. Throws
  // apertium_format_error when the stream ends inside a unit or a unit holds
  // an unescaped "^" or "[", which lt-proc never writes.
  bool next(apertium_unit& unit);

  // Byte offset of the reader in the stream, for error messages.
  std::size_t offset() const { return at_; }
  // Byte offset of the "^" that began the unit last read.
  std::size_t unit_offset() const { return unit_at_; }

 private:
  std::string_view in_;
  std::size_t at_ = 0, unit_at_ = 0;
};

class apertium_format_error : public std::exception {
 public:
  apertium_format_error(std::string what, std::size_t offset)
      : what_(std::move(what)), offset_(offset) {}
  const char* what() const noexcept override { return what_.c_str(); }
  std::size_t offset() const { return offset_; }

 private:
  std::string what_;
  std::size_t offset_;
};

// The class that one analysis gives, or nothing for the tags that no class
// holds (numerals, interjections, punctuation, ...). Decided
// by the first lemma of a joined analysis. See apertium_import.cpp for the
// table.
std::optional<word_class> class_of_analysis(const apertium_analysis& a);

// Why a unit gave no entry.
enum class skip_reason { unknown, no_class, not_one_word, not_code_page_437 };

struct import_counts {
  std::size_t words_read = 0;         // units in the stream
  std::size_t entries_added = 0;      // new (word, class) pairs appended
  std::size_t entries_present = 0;    // pairs the lexicon already held
  std::size_t words_skipped = 0;      // units that gave no pair at all
  std::size_t unknown = 0;            // ... because the analyser did not know them
  std::size_t no_class = 0;           // ... because no analysis maps to a class
  std::size_t not_one_word = 0;       // ... because the splitter would cut them
  std::size_t not_code_page_437 = 0;  // ... because code page 437 cannot write them
};

// The longest word an import enters, in code page 437 characters: far
// beyond any word of the language (and the 127 characters of the screen's
// sentence line), and small enough that no stream can make the lexicon
// file outgrow what the editor reads with a few huge words.
inline constexpr std::size_t longest_imported_word = 255;

// Appends to `lex`, for every unit of `stream`, each class its analyses map
// to, unless the lexicon holds that pair already (counted in
// entries_present); a pair is never added twice. The surface form is the
// word: it must be a single word of the sentence splitter once converted to
// code page 437. `utf8` says whether the stream is UTF-8 (lt-proc's own
// output) or already code page 437. A word that would go in but is longer
// than longest_imported_word stops the import with apertium_format_error,
// at the offset of its unit; `lex` is then to be dropped.
import_counts import_apertium(lexicon& lex, std::string_view stream, bool utf8);

}  // namespace zv
