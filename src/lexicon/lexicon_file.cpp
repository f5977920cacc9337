#include "lexicon/lexicon_file.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include "base/big_block.h"
#include "base/errors.h"
#include "base/file_reader.h"
#include "base/file_writer.h"
#include "base/files.h"
#include "base/parallel.h"
#include "base/utf8_check.h"
#include "grid/cp437.h"
#include "lexicon/plain_fact_line.h"
#include "lexicon/utf8_words.h"

namespace zv {
namespace {

// Whether any byte of `s` is above 0x7F: a line of plain ASCII reads the
// same as UTF-8 and as code page 437, and needs no conversion.
bool has_high_byte(std::string_view s) {
  constexpr uint64_t highs = 0x8080808080808080ull;
  const auto load = [&](std::size_t at) {
    uint64_t x;
    std::memcpy(&x, s.data() + at, 8);
    return x;
  };
  const std::size_t n = s.size();
  if (n < 8) {
    unsigned high = 0;
    for (const char c : s) high |= static_cast<unsigned char>(c);
    return (high & 0x80) != 0;
  }
  // Eight at a time, the last eight read whole even where they overlap
  // the ones before.
  uint64_t high = load(n - 8);
  for (std::size_t i = 0; i + 8 < n; i += 8) high |= load(i);
  return (high & highs) != 0;
}

// Takes the lines of one load, or of one piece of it, in order, hands each
// good one's word to `Sink` (the lexicon, or a piece's own tables) at once
// and keeps the running file position from the start of the lines taken.
template <typename Sink>
class fact_loader {
 public:
  // `at_file_start`: the first line taken is the file's first line.
  fact_loader(Sink& sink, bool utf8, bool at_file_start = true)
      : sink_(sink), utf8_(utf8), at_file_start_(at_file_start) {}

  // `raw` is one line without its line feed, carriage returns still in it.
  // Gives 0, or the error number after recording where the line stands.
  int take(std::string_view raw) {
    try {
      return take_line(raw);
    } catch (...) {
      flush();  // the words before the line stay, whatever stopped it
      throw;
    }
  }

  int take_line(std::string_view raw) {
    std::string_view line = without_carriage_returns(raw);
    if (utf8_) {
      // Editors that write UTF-8 may open the file with a byte-order mark;
      // it is no character of the text.
      if (at_file_start_ && line.starts_with(utf8_byte_order_mark))
        line.remove_prefix(utf8_byte_order_mark.size());
      at_file_start_ = false;
      if (has_high_byte(line)) return take_utf8(line);
    }
    at_file_start_ = false;
    return take_converted(line);
  }

  // The line at `p` when it is a plain good line (parse_plain_fact_line),
  // taken whole: gives the byte after its line feed, or nullptr when it is
  // anything else, for take. The common case of a load, in one pass over
  // the line's bytes. As UTF-8, a line taken here is valid UTF-8: its word
  // is checked as it is converted (a word of anything but ASCII and
  // letters of two bytes goes to take), the rest of such a line is ASCII.
  // `Utf8` is utf8_, which the loop that calls this knows: each kind of
  // file gets a loop of its own, free of the other's code.
  // `last`: the class of the line before, tried first, and then this one's.
  template <bool Utf8>
  [[gnu::always_inline]] const char* take_plain(const char* p, const char* end, word_class& last) {
    const plain_fact_line fact = parse_plain_fact_line(p, end, last);
    if (!fact.next) return fact.backslash ? take_escaped(p, end) : nullptr;
    last = fact.cls;
    const std::string_view word = fact.word;
    const auto readable = static_cast<std::size_t>(end - word.data());
    if constexpr (std::is_same_v<Sink, lexicon>) {
      // Written where the table keeps it: converted there, or copied.
      if (char* const to = room_for(fact.cls, word.size() + 32)) {
        std::size_t length = word.size();
        if (Utf8 && fact.high_bytes) {
          length = utf8_pairs_to_cp437(word, readable, to, pairs_);
          if (length == not_pairs) return nullptr;
          // The line's other characters are ASCII: it has as many more
          // bytes than characters as its word.
          position_ += fact.length - (word.size() - length) + 1;
        } else {
          copy_word(to, word);
          position_ += fact.length + 1;
        }
        wrote(length);
        return fact.next;
      }
    }
    if (Utf8 && fact.high_bytes) {
      const std::size_t length =
          utf8_pairs_to_cp437(word, readable, decoded_room(word.size() + 32), pairs_);
      if (length == not_pairs) return nullptr;
      keep(fact.cls, {decoded_.data(), length});
      position_ += fact.length - (word.size() - length) + 1;
      return fact.next;
    }
    position_ += fact.length + 1;
    keep(fact.cls, word);
    return fact.next;
  }

  // take_plain as far as it goes from `p`: gives where it stopped. A UTF-8
  // file may open with a byte-order mark, which take drops: its first line
  // goes there.
  const char* take_plain_lines(const char* p, const char* end) {
    if (utf8_ && at_file_start_) return p;
    const char* const from = p;
    word_class last = last_class_;
    if (utf8_) {
      while (const char* next = take_plain<true>(p, end, last)) p = next;
    } else {
      while (const char* next = take_plain<false>(p, end, last)) p = next;
    }
    last_class_ = last;
    if (p != from) at_file_start_ = false;
    return p;
  }

  // take_plain's line when its word has escapes: the word unescaped first,
  // then converted when it is UTF-8 beyond ASCII. An escape is two ASCII
  // characters for one, so the word unescaped is valid UTF-8 when the
  // line is, and the other way round.
  [[gnu::noinline]] const char* take_escaped(const char* p, const char* end) {
    const plain_fact_line fact = parse_escaped_fact_line(p, end, word_);
    if (!fact.next) return nullptr;
    std::string_view word = fact.word;
    const std::size_t bytes = word.size();
    if (utf8_ && fact.high_bytes) {
      // The unescaped word, in word_, with room to read past it for the
      // conversion in blocks.
      word_.resize(bytes + 32);
      const std::size_t length = utf8_pairs_to_cp437({word_.data(), bytes}, word_.size(),
                                                     decoded_room(bytes + 32), pairs_);
      if (length == not_pairs) return nullptr;
      word = {decoded_.data(), length};
    }
    at_file_start_ = false;
    // The line's other characters are ASCII: it has as many more bytes
    // than characters as its word.
    position_ += fact.length - (bytes - word.size()) + 1;
    keep(fact.cls, word);
    return fact.next;
  }

  // decoded_ with room for `n` bytes at least.
  char* decoded_room(std::size_t n) {
    if (decoded_.size() < n) decoded_.resize(std::max(2 * decoded_.size(), n));
    return decoded_.data();
  }

  // A word of valid UTF-8 in code page 437, in decoded_.
  std::string_view decoded_word(std::string_view word) {
    char* const out = decoded_room(word.size());
    return {out, utf8_to_cp437(word, out)};
  }

  // A line of UTF-8 with characters beyond ASCII, in a file that is valid
  // UTF-8 throughout. Every character that the line's structure is made of
  // (the class name, parentheses, double quotes, backslashes) is ASCII,
  // and no byte of a longer character is ASCII, so a good line parses the
  // same before and after its conversion, and only its word needs
  // converting. What the parse does not take as it stands goes the plain
  // way, the whole line converted first: a bad line, whose error counts
  // characters, and text after the fact, which may convert to blanks (a
  // tab has a picture of its own).
  int take_utf8(std::string_view line) {
    const fact_line fact = parse_fact_line(line, word_);
    if (fact.error != 0 || fact.text_after) {
      utf8_to_cp437(line, decoded_);
      return take_converted(decoded_);
    }
    std::string_view word = fact.word;
    // Counted first: a piece's sink writes its words over the text read.
    if (has_high_byte(word)) {
      const std::size_t bytes = word.size();
      word = decoded_word(word);
      // The line's other characters are ASCII: it has as many more bytes
      // than characters as its word.
      position_ += line.size() - (bytes - word.size()) + 1;
    } else {
      position_ += characters_in(line) + 1;
    }
    keep(fact.cls, word);
    return 0;
  }

  int take_converted(std::string_view line) {
    const fact_line fact = parse_fact_line(line, word_);
    if (fact.error != 0) {
      where_ = {std::string(line), fact.consumed, position_};
      return fact.error;
    }
    keep(fact.cls, fact.word);
    text_ignored_ = text_ignored_ || fact.text_after;
    position_ += line.size() + 1;
    return 0;
  }

  // The characters of valid UTF-8: its bytes but the continuation bytes.
  static std::size_t characters_in(std::string_view utf8) {
    constexpr uint64_t highs = 0x8080808080808080ull;
    std::size_t continuations = 0, i = 0;
    for (; i + 8 <= utf8.size(); i += 8) {
      uint64_t x;
      std::memcpy(&x, utf8.data() + i, 8);
      continuations += static_cast<std::size_t>(std::popcount(x & ~(x << 1) & highs));
    }
    for (; i < utf8.size(); ++i)
      continuations += (static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80;
    return utf8.size() - continuations;
  }

  // What follows the last line feed is a last line only if something but
  // carriage returns stands there.
  int take_last(std::string_view raw) {
    return raw.find_first_not_of('\r') == std::string_view::npos ? 0 : take(raw);
  }

  // Ends the run of words that take_plain was writing in place, so that
  // the table holds them: before the lexicon is used otherwise, and before
  // anything that may fail, which then leaves every word read before it.
  void flush() {
    if constexpr (std::is_same_v<Sink, lexicon>) {
      if (run_class_ != no_run)
        sink_.close_run(run_class_, static_cast<std::size_t>(run_ends_ - run_.ends));
      run_class_ = no_run;
    }
  }

  // The characters counted so far: the position of the next line.
  uint64_t position() const { return position_; }
  // Whether a line taken had text after its fact, which the load ignored.
  bool text_ignored() const { return text_ignored_; }
  // Where the bad line stands, after take gave an error.
  load_error_position& where() { return where_; }
  // The error a reader noted for the caller.
  void set_error(int error) { error_ = error; }
  int error() const { return error_; }

 private:
  std::string_view without_carriage_returns(std::string_view raw) {
    const void* cr = std::memchr(raw.data(), '\r', raw.size());
    if (!cr) return raw;
    // The usual case, a CR LF line end, costs no copy.
    if (static_cast<const char*>(cr) == raw.data() + raw.size() - 1)
      return raw.substr(0, raw.size() - 1);
    plain_.clear();
    for (const char c : raw)
      if (c != '\r') plain_ += c;
    return plain_;
  }

  // A word to the sink: for a lexicon, to the open run of its class.
  void keep(word_class c, std::string_view word) {
    if constexpr (std::is_same_v<Sink, lexicon>) {
      if (char* const to = room_for(c, word.size() + 32)) {
        if (!word.empty()) std::memcpy(to, word.data(), word.size());
        wrote(word.size());
        return;
      }
    }
    sink_.add_fact(c, word);
  }

  // Room for `most` bytes at the end of the open run of words of class
  // `c`, a new run opened when the one open is of another class or full;
  // nullptr, the run closed, when the table cannot hold that much more
  // (near its limits, where add_fact decides).
  char* room_for(word_class c, std::size_t most) {
    if (c != run_class_ || most > static_cast<std::size_t>(run_limit_ - run_at_) ||
        run_ends_ == run_ends_limit_) {
      flush();
      // Room for more words than a piece of the file read at once can hold:
      // address space, which only what is written fills.
      constexpr std::size_t words = (std::size_t{1} << 18) / 8 + 1;
      run_ = sink_.open_run(c, words, std::max(most, std::size_t{1} << 18) + 32);
      if (run_.words == 0 || run_.room < most) return nullptr;
      run_class_ = c;
      run_at_ = run_.bytes;
      run_limit_ = run_.bytes + run_.room;
      run_ends_ = run_.ends;
      run_ends_limit_ = run_.ends + run_.words;
      run_offset_ = run_.base;
    }
    return run_at_;
  }
  // The word of `length` bytes written at room_for's place.
  void wrote(std::size_t length) {
    run_at_ += length;
    run_offset_ += static_cast<uint32_t>(length);
    *run_ends_++ = run_offset_;
  }

  // A word of a plain line to its room, which has 32 bytes to spare: short
  // words in one copy of sixteen bytes (the parse read those sixteen from
  // the word's start, so they stand in the text).
  static void copy_word(char* to, std::string_view word) {
#if defined(__SSE2__)
    if (word.size() <= 16) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(word.data())));
      return;
    }
#endif
    std::memcpy(to, word.data(), word.size());
  }

  Sink& sink_;
  bool utf8_;
  bool at_file_start_;
  const pair_letters& pairs_ = pair_letter_table();
  // The class of the last line take_plain took, which the next line's is
  // likely to be.
  word_class last_class_ = plain_line::no_guess;
  uint64_t position_ = 0;
  int error_ = 0;
  bool text_ignored_ = false;
  load_error_position where_;
  std::string plain_, decoded_, word_;
  // The run of words being written in place (a lexicon's loader only).
  lexicon::word_run run_{};
  // The class of the open run; no_run when none is open.
  static constexpr auto no_run = static_cast<word_class>(word_class_count);
  word_class run_class_ = no_run;
  char* run_at_ = nullptr;
  char* run_limit_ = nullptr;
  uint32_t* run_ends_ = nullptr;
  uint32_t* run_ends_limit_ = nullptr;
  uint32_t run_offset_ = 0;
};

[[noreturn]] void raise_load_error(int error, load_error_position where, const std::string& path) {
  throw load_error(error, std::move(where), path + ": " + std::to_string(error));
}

void write_facts(const lexicon& lex, file_writer& out) {
  // Lines gather in a block larger than the writer's buffer, which the
  // writer then passes on in one call without copying it again.
  constexpr std::size_t block = std::size_t{1} << 18;
  std::string text(block, '\0');
  char* const begin = text.data();
  char* end = begin;
  for (const word_class c : all_word_classes) {
    lex.each_word(c, [&](std::string_view word) {
      const std::size_t room = fact_line_room(c, word);
      if (static_cast<std::size_t>(begin + block - end) < room) {
        out.write({begin, static_cast<std::size_t>(end - begin)});
        end = begin;
        if (room > block) {  // a word too long for the block goes alone
          std::string line;
          append_fact_line(line, c, word);
          out.write(line);
          return;
        }
      }
      end = write_fact_line(end, c, word);
    });
  }
  out.write({begin, static_cast<std::size_t>(end - begin)});
}

// Small enough that a piece just read is still in the core's cache when
// it is parsed.
constexpr std::size_t chunk_size = std::size_t{1} << 18;

// Whether the file is to be read as UTF-8, decided as decode_text_file
// decides for the whole text, without holding the file in memory.
bool file_is_utf8(file_reader& reader, char* chunk) {
  utf8_check check;
  for (;;) {
    const std::size_t n = reader.read(chunk, chunk_size);
    if (n == 0) return check.looks_like_utf8();
    check.feed({chunk, n});
    if (!check.still_valid()) return false;
  }
}

}  // namespace

std::string facts_text(const lexicon& lex) {
  std::string text;
  for (const word_class c : all_word_classes)
    lex.each_word(c, [&](std::string_view word) { append_fact_line(text, c, word); });
  return text;
}

void save_facts(const lexicon& lex, const std::string& path) {
  file_writer out(path);
  write_facts(lex, out);
  out.close();
}

save_outcome save_facts_with_backup(const lexicon& lex, const std::string& path) {
  return write_file_with_backup(path, [&lex](file_writer& out) { write_facts(lex, out); });
}

std::string start_of_line(std::string_view line, std::size_t most) {
  if (line.size() <= most) return std::string(line);
  return std::string(line.substr(0, most)) + "...";
}

void load_facts_from_text(lexicon& lex, std::string_view text) {
  fact_loader<lexicon> loader(lex, false);
  for (;;) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) break;
    if (const int error = loader.take(text.substr(0, end))) {
      loader.flush();
      throw load_error(error, std::move(loader.where()), "error " + std::to_string(error));
    }
    text.remove_prefix(end + 1);
  }
  const int error = loader.take_last(text);
  loader.flush();
  if (error != 0)
    throw load_error(error, std::move(loader.where()), "error " + std::to_string(error));
  lex.build_index();
}

namespace {

// How one reading of the file line by line ended.
enum class lines_read { whole, bad_line, not_utf8 };

// Reads the file from where the reader stands, in pieces, into `loader`.
// With `check`, the reading is as UTF-8 before the file is known to be
// UTF-8: the check is fed every line that take_plain does not take (those
// it takes it checks itself), the reading gives up as soon as the file
// cannot be UTF-8, and a bad line stops the words but not the check, which
// reads on to the end. Each line fed ends with its line feed, where valid
// UTF-8 stands between characters, so the lines left out change nothing.
lines_read read_lines(fact_loader<lexicon>& loader, file_reader& reader, char* chunk,
                      utf8_check* check) {
  std::string carry;  // the start of a line that runs past the end of a piece
  bool stopped = false;
  // Feeds the check, if any: false once the file cannot be UTF-8.
  const auto checked = [&](std::string_view bytes) {
    if (!check) return true;
    check->feed(bytes);
    return check->still_valid();
  };
  for (;;) {
    const std::size_t n = reader.read(chunk, chunk_size);
    if (n == 0) break;
    if (stopped) {
      if (!checked({chunk, n})) return lines_read::not_utf8;
      continue;
    }
    const char* p = chunk;
    const char* const end = p + n;
    for (;;) {
      if (carry.empty()) {
        p = loader.take_plain_lines(p, end);
      }
      const void* found = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
      if (!found) break;
      const auto* lf = static_cast<const char*>(found);
      int error;
      if (carry.empty()) {
        if (!checked({p, static_cast<std::size_t>(lf + 1 - p)})) return lines_read::not_utf8;
        error = loader.take({p, static_cast<std::size_t>(lf - p)});
      } else {
        carry.append(p, lf + 1);
        if (!checked(carry)) return lines_read::not_utf8;
        carry.pop_back();
        error = loader.take(carry);
        carry.clear();
      }
      p = lf + 1;
      if (error != 0) {
        loader.set_error(error);
        stopped = true;
        if (!checked({p, static_cast<std::size_t>(end - p)})) return lines_read::not_utf8;
        break;
      }
    }
    loader.flush();
    if (!stopped) carry.append(p, end);
    if (stopped && !check) return lines_read::bad_line;
  }
  if (stopped) return lines_read::bad_line;
  if (!checked(carry)) return lines_read::not_utf8;
  const int error = loader.take_last(carry);
  loader.flush();
  if (error != 0) {
    loader.set_error(error);
    return lines_read::bad_line;
  }
  return lines_read::whole;
}

// How many words, and bytes of words, a table is likely to get from the
// file: enough to tell the tables that will grow large from those that
// stay small.
struct likely_table {
  std::size_t words = 0, bytes = 0;
};

// The estimate from the lines that follow a few hundred evenly spaced
// places in the file: a class's share of them is about its share of the
// file's bytes, their lengths give its words' lengths. Nothing for a file
// too small for any table to grow large, or one that cannot be read.
std::array<likely_table, word_class_count> estimate_tables(file_reader& reader, std::size_t size) {
  std::array<likely_table, word_class_count> likely{};
  constexpr std::size_t samples = 256, window = 256;
  if (size < (std::size_t{2} << 20)) return likely;
  std::array<std::size_t, word_class_count> lines{}, line_bytes{}, word_bytes{};
  std::size_t parsed = 0;
  char buffer[window];
  try {
    for (std::size_t k = 1; k < samples; ++k) {
      const std::size_t got = reader.read_at(buffer, window, size / samples * k);
      const char* const end = buffer + got;
      const void* lf = std::memchr(buffer, '\n', got);
      if (!lf) continue;
      const char* const line = static_cast<const char*>(lf) + 1;
      const plain_fact_line fact = parse_plain_fact_line(line, end);
      if (!fact.next) continue;
      const auto c = static_cast<std::size_t>(fact.cls);
      ++lines[c];
      line_bytes[c] += static_cast<std::size_t>(fact.next - line);
      word_bytes[c] += fact.word.size();
      ++parsed;
    }
  } catch (const runtime_error&) {
    return likely;  // the reading proper reports it, where it stands
  }
  if (parsed == 0) return likely;
  for (std::size_t c = 0; c < likely.size(); ++c) {
    if (lines[c] == 0) continue;
    // The file's bytes in lines of the class, over the length of one.
    const double share = static_cast<double>(lines[c]) / static_cast<double>(parsed);
    const double words = static_cast<double>(size) * share /
                         (static_cast<double>(line_bytes[c]) / static_cast<double>(lines[c]));
    likely[c].words = static_cast<std::size_t>(words);
    likely[c].bytes = static_cast<std::size_t>(words * static_cast<double>(word_bytes[c]) /
                                               static_cast<double>(lines[c]));
  }
  return likely;
}

// The file read once, in pieces, so that it never has to be in memory
// whole beside the lexicon it fills. Whether it is UTF-8 is known only at
// its end, so it is read as UTF-8 while it can be: a file that turns out
// not to be gives its words back and is read again as code page 437,
// unless it held no byte above 0x7F, which reads the same either way.
bool load_line_by_line(lexicon& lex, file_reader& reader, const std::string& path) {
  const std::unique_ptr<char[]> chunk(new char[chunk_size]);
  std::array<std::size_t, word_class_count> sizes{};  // the tables' before the load
  for (const word_class cls : all_word_classes)
    sizes[static_cast<std::size_t>(cls)] = lex.size(cls);
  const auto give_back = [&] {
    for (const word_class cls : all_word_classes)
      lex.truncate(cls, sizes[static_cast<std::size_t>(cls)]);
  };

  // Whatever the share of each class, its words fit in the file's size,
  // and there is at most a word per eight bytes (rel(""), a line end).
  // That room is address space, which a memory limit (ulimit -v) counts
  // whether it is used or not: where it cannot be had, the tables grow as
  // the words come instead.
  const std::size_t size = reader.file_size();
  const std::array<likely_table, word_class_count> likely = estimate_tables(reader, size);
  try {
    for (const word_class c : all_word_classes) {
      const likely_table& expected = likely[static_cast<std::size_t>(c)];
      lex.reserve(c, size / 8 + 1, size, expected.words, expected.bytes);
    }
  } catch (const std::bad_alloc&) {
    lex.shrink_to_fit();
  }

  std::optional<fact_loader<lexicon>> loader;
  lines_read ended;
  try {
    utf8_check check;
    loader.emplace(lex, true);
    ended = read_lines(*loader, reader, chunk.get(), &check);
    // Valid throughout, and ASCII or UTF-8 as the checks saw it.
    if (!check.still_valid() || !check.complete()) ended = lines_read::not_utf8;
  } catch (const std::bad_alloc&) {
    // Out of memory before the encoding was known: the words read so far
    // may be the wrong ones. The encoding is told first, then the file is
    // read again; running out again leaves the right words.
    give_back();
    reader.rewind();
    const bool utf8 = file_is_utf8(reader, chunk.get());
    reader.rewind();
    loader.emplace(lex, utf8);
    ended = read_lines(*loader, reader, chunk.get(), nullptr);
  }
  if (ended == lines_read::not_utf8) {
    give_back();
    reader.rewind();
    loader.emplace(lex, false);
    ended = read_lines(*loader, reader, chunk.get(), nullptr);
  }
  reader.close();
  if (ended == lines_read::bad_line)
    raise_load_error(loader->error(), std::move(loader->where()), path);
  lex.build_index();
  return !loader->text_ignored();
}

// The words of one piece, in file order, written over the piece's own text
// as it is read, each as its length (four bytes), its class (one byte) and
// its bytes. A good line holds at least seven characters besides its word
// (the shortest class name, "(", two double quotes, ")"), and what the
// reader makes of a line (carriage returns dropped, escapes and UTF-8
// decoded) is never longer than the line: so a record fits in the space of
// its line, and the records written so far end before the line being read
// starts. Joining the pieces copies each class's words out in order.
struct piece_words {
  static constexpr std::size_t head = 5;
  char* start = nullptr;  // the piece's first byte
  char* out = nullptr;    // where the next record goes
  std::array<std::size_t, word_class_count> words{}, bytes{};

  void add_fact(word_class c, std::string_view word) {
    const auto n = static_cast<uint32_t>(word.size());
    // The word may still stand at the start of its line, where the head
    // goes: it moves first (towards the start, never past its own bytes).
    if (n != 0) std::memmove(out + head, word.data(), n);
    std::memcpy(out, &n, 4);
    out[4] = static_cast<char>(c);
    out += head + n;
    ++words[static_cast<std::size_t>(c)];
    bytes[static_cast<std::size_t>(c)] += n;
  }
};

// One piece: where it lies in the file, and what parsing it gave.
struct piece {
  std::size_t begin = 0, end = 0;
  utf8_check utf8;
  piece_words words;
  uint64_t characters = 0;    // the positions its good lines take up
  bool text_ignored = false;  // a good line had text after its fact
  int error = 0;
  load_error_position where;  // the bad line, positioned within the piece
};

// A piece ends right after a line feed, or at the end of the file: pieces
// hold whole lines, and no line end, no escape and no multi-byte character
// (none contains a line feed byte) is ever cut in two. A line longer than
// the piece size leaves the pieces it covers empty.
std::vector<piece> cut_into_pieces(std::string_view text, std::size_t piece_size) {
  const std::size_t count = std::max<std::size_t>(1, (text.size() + piece_size - 1) / piece_size);
  std::vector<piece> pieces(count);
  std::size_t begin = 0;
  for (std::size_t k = 0; k < count; ++k) {
    std::size_t end = text.size();
    const std::size_t cut = (k + 1) * piece_size;
    if (k + 1 < count && cut > begin) {
      // The line that holds the character before the cut ends the piece.
      const void* lf = std::memchr(text.data() + cut - 1, '\n', text.size() - (cut - 1));
      if (lf) end = static_cast<std::size_t>(static_cast<const char*>(lf) - text.data()) + 1;
    } else if (k + 1 < count) {
      end = begin;
    }
    pieces[k].begin = begin;
    pieces[k].end = end;
    begin = end;
  }
  return pieces;
}

// Parses one piece into its own tables. It stops at its first bad line;
// it does not start at all once a piece before it has found one.
void parse_piece(piece& part, char* text, bool utf8, bool first,
                 std::atomic<std::size_t>& first_bad, std::size_t index) {
  if (index > first_bad.load(std::memory_order_relaxed)) return;
  std::string_view rest(text + part.begin, part.end - part.begin);
  part.words.start = part.words.out = text + part.begin;
  fact_loader<piece_words> loader(part.words, utf8, first);
  int error = 0;
  for (;;) {
    const char* const end = rest.data() + rest.size();
    const char* p = rest.data();
    p = loader.take_plain_lines(p, end);
    rest = {p, static_cast<std::size_t>(end - p)};
    const void* found = std::memchr(rest.data(), '\n', rest.size());
    if (!found) {
      error = loader.take_last(rest);
      break;
    }
    const auto length = static_cast<std::size_t>(static_cast<const char*>(found) - rest.data());
    error = loader.take(rest.substr(0, length));
    if (error != 0) break;
    rest.remove_prefix(length + 1);
  }
  part.characters = loader.position();
  part.text_ignored = loader.text_ignored();
  if (error != 0) {
    part.error = error;
    part.where = std::move(loader.where());
    std::size_t seen = first_bad.load(std::memory_order_relaxed);
    while (index < seen && !first_bad.compare_exchange_weak(seen, index)) {
    }
  }
}

// The whole file into `into`, read in slices side by side: the memory
// touched for the first time (each page zeroed by the kernel) and the copy
// from the file's cache then spread over the threads, where one read would
// do both on one. What a file that changes meanwhile gives is what one
// read from the start would have given up to the first slice it finds
// short; a file that grew is read on to its end.
std::size_t read_whole_file(file_reader& reader, big_block& into, unsigned threads) {
  const std::size_t size = reader.file_size();
  into.reserve(size + 1);
  constexpr std::size_t slice = std::size_t{4} << 20;
  const std::size_t slices = (size + slice - 1) / slice;
  std::vector<std::size_t> got(slices, 0);
  run_in_parallel(threads, slices, [&](std::size_t k) {
    const std::size_t from = k * slice, to = std::min(size, from + slice);
    into.fill_range(from, to);
    std::size_t at = from;
    while (at < to) {
      const std::size_t n = reader.read_at(into.data() + at, to - at, at);
      if (n == 0) break;
      at += n;
    }
    got[k] = at - from;
  });
  for (std::size_t k = 0; k < slices; ++k)
    if (got[k] < std::min(slice, size - k * slice)) return k * slice + got[k];
  std::size_t total = size;
  for (;;) {
    if (total == into.capacity()) into.reserve(2 * total);
    const std::size_t n = reader.read_at(into.data() + total, into.capacity() - total, total);
    if (n == 0) return total;
    total += n;
  }
}

// Gives nothing, the lexicon as it was, when the memory of the pieces (the
// whole file, their words, the tables' room for them) cannot be had: the
// caller then reads the file line by line. Else whether no line had text
// after its fact.
std::optional<bool> load_in_pieces(lexicon& lex, file_reader& reader, const std::string& path,
                                   unsigned threads, std::size_t piece_size) {
  big_block file;
  std::vector<piece> pieces;
  std::size_t used = 0;
  struct destination {
    char* bytes;
    uint32_t* ends;
    uint32_t end;  // the offset in the table where the piece's first word starts
  };
  std::vector<destination> to;
  std::array<std::size_t, word_class_count> sizes{};  // the tables' before the load
  for (const word_class cls : all_word_classes)
    sizes[static_cast<std::size_t>(cls)] = lex.size(cls);
  try {
    const std::size_t size = read_whole_file(reader, file, threads);
    const std::string_view text(file.data(), size);
    // A piece's word ends are 32-bit offsets.
    constexpr std::size_t largest_piece = std::size_t{1} << 30;
    // A few pieces per thread: a thread that shares its core with another
    // program then holds up less than its whole share.
    constexpr std::size_t pieces_per_thread = 4, smallest_piece = std::size_t{1} << 16;
    if (piece_size == 0)
      piece_size = std::max(smallest_piece, size / (pieces_per_thread * threads) + 1);
    piece_size = std::clamp<std::size_t>(piece_size, 1, largest_piece);
    pieces = cut_into_pieces(text, piece_size);

    // UTF-8 or not is one decision for the whole file. A piece starts right
    // after a line feed, where the whole file's check, if the text is valid
    // so far, expects no continuation byte: each piece can be checked alone.
    run_in_parallel(threads, pieces.size(), [&](std::size_t k) {
      piece& part = pieces[k];
      part.utf8.feed(text.substr(part.begin, part.end - part.begin));
    });
    bool valid = true, multi_byte = false;
    for (const piece& part : pieces) {
      valid = valid && part.utf8.still_valid() && part.utf8.complete();
      multi_byte = multi_byte || part.utf8.multi_byte();
    }
    const bool utf8 = valid && multi_byte;

    std::atomic<std::size_t> first_bad{pieces.size()};
    run_in_parallel(threads, pieces.size(), [&](std::size_t k) {
      parse_piece(pieces[k], file.data(), utf8, k == 0, first_bad, k);
    });

    // The words of the pieces up to the first bad line, in file order: each
    // class's table grows once, and every piece copies its words to their
    // places in the ten tables.
    used = std::min(first_bad.load(), pieces.size() - 1) + 1;
    to.resize(used * word_class_count);
    for (const word_class cls : all_word_classes) {
      const auto c = static_cast<std::size_t>(cls);
      std::size_t words = 0, bytes = 0;
      for (std::size_t k = 0; k < used; ++k) {
        words += pieces[k].words.words[c];
        bytes += pieces[k].words.bytes[c];
      }
      const lexicon::appended_space space = lex.append_space(cls, words, bytes);
      words = bytes = 0;
      for (std::size_t k = 0; k < used; ++k) {
        to[k * word_class_count + c] = {space.bytes + bytes, space.ends + words,
                                        static_cast<uint32_t>(space.base + bytes)};
        words += pieces[k].words.words[c];
        bytes += pieces[k].words.bytes[c];
      }
    }
  } catch (const std::bad_alloc&) {
    for (const word_class cls : all_word_classes)
      lex.truncate(cls, sizes[static_cast<std::size_t>(cls)]);
    return std::nullopt;
  }
  reader.close();
  // One pass over each piece's words, each copied to its class's place.
  run_in_parallel(threads, used, [&](std::size_t k) {
    const piece_words& w = pieces[k].words;
    std::array<destination, word_class_count> at;
    std::copy_n(to.begin() + static_cast<std::ptrdiff_t>(k * word_class_count), word_class_count,
                at.begin());
    for (const char* p = w.start; p < w.out;) {
      uint32_t n;
      std::memcpy(&n, p, 4);
      destination& d = at[static_cast<unsigned char>(p[4])];
      p += piece_words::head;
      if (n > 0) std::memcpy(d.bytes, p, n);
      p += n;
      d.bytes += n;
      d.end += n;
      *d.ends++ = d.end;
    }
  });
  // The file's memory, present already, holds the indexes and their work
  // space as far as it goes.
  lex.build_index(threads, &file);
  file = big_block();

  piece& last = pieces[used - 1];
  if (last.error == 0)
    return std::none_of(pieces.begin(), pieces.end(),
                        [](const piece& p) { return p.text_ignored; });
  uint64_t before = 0;
  for (std::size_t k = 0; k + 1 < used; ++k) before += pieces[k].characters;
  last.where.file_position += before;
  raise_load_error(last.error, std::move(last.where), path);
}

}  // namespace

void load_facts(lexicon& lex, const std::string& path) {
  const std::optional<file_version> before = current_version(path);
  if (load_facts(lex, path, {})) remember_version_read(path, before);
}

bool load_facts(lexicon& lex, const std::string& path, const load_options& options) {
  file_reader reader(path);
  const unsigned threads = options.threads != 0 ? options.threads : core_count_within_limits();
  if (options.piece_size != 0 || (threads > 1 && reader.file_size() >= options.parallel_from)) {
    if (const std::optional<bool> whole =
            load_in_pieces(lex, reader, path, threads, options.piece_size))
      return *whole;
    reader.rewind();
  }
  return load_line_by_line(lex, reader, path);
}

}  // namespace zv
