#include "lexicon/lexicon_file.h"

#include <cstdint>
#include <cstring>
#include <memory>

#include "toolkit/cp437.h"
#include "toolkit/errors.h"
#include "toolkit/file_reader.h"
#include "toolkit/file_writer.h"
#include "toolkit/files.h"
#include "toolkit/utf8_check.h"

namespace zv {
namespace {

load_error_info last_error;

// Takes the lines of one load in order, appends each good one's word at
// once and keeps the running file position.
class fact_loader {
 public:
  fact_loader(lexicon& lex, bool utf8) : lex_(lex), utf8_(utf8) {}

  // `raw` is one line without its line feed, carriage returns still in it;
  // with `only_at_end`, the caller knows that a carriage return can stand
  // only as its last character. Gives 0, or the error number after
  // recording the position.
  int take(std::string_view raw, bool only_at_end = false) {
    std::string_view line =
        only_at_end ? without_last_carriage_return(raw) : without_carriage_returns(raw);
    if (utf8_) {
      // Editors that write UTF-8 may open the file with a byte-order mark;
      // it is no character of the text.
      if (position_ == 0 && line.starts_with(utf8_byte_order_mark))
        line.remove_prefix(utf8_byte_order_mark.size());
      decoded_ = utf8_to_cp437(line);
      line = decoded_;
    }
    const fact_line fact = parse_fact_line(line, word_);
    if (fact.error != 0) {
      last_error = {std::string(line), fact.consumed, static_cast<double>(position_)};
      return fact.error;
    }
    lex_.add_fact(fact.cls, fact.word);
    position_ += line.size() + 1;
    return 0;
  }

  // What follows the last line feed is a last line only if something but
  // carriage returns stands there.
  int take_last(std::string_view raw) {
    return raw.find_first_not_of('\r') == std::string_view::npos ? 0 : take(raw);
  }

 private:
  static std::string_view without_last_carriage_return(std::string_view raw) {
    return !raw.empty() && raw.back() == '\r' ? raw.substr(0, raw.size() - 1) : raw;
  }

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

  lexicon& lex_;
  bool utf8_;
  uint64_t position_ = 0;
  std::string plain_, decoded_, word_;
};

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

// True when every carriage return of the piece comes right before a line
// feed, as in a file with CR LF line ends: its lines then need no search
// for carriage returns inside them. One pass over the piece, which the
// compiler turns into vector code.
bool carriage_returns_only_before_line_feeds(const char* p, std::size_t n) {
  if (n == 0) return true;
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  unsigned char stray = 0;
  for (std::size_t i = 0; i + 1 < n; ++i)
    stray |= static_cast<unsigned char>((u[i] == '\r') & (u[i + 1] != '\n'));
  return stray == 0 && u[n - 1] != '\r';
}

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

const load_error_info& load_error_position() { return last_error; }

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

void save_facts_with_backup(const lexicon& lex, const std::string& path) {
  write_file_with_backup(path, [&lex](file_writer& out) { write_facts(lex, out); });
}

void load_facts_from_text(lexicon& lex, std::string_view text) {
  last_error = {};
  fact_loader loader(lex, false);
  for (;;) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) break;
    if (const int error = loader.take(text.substr(0, end))) raise_error(error);
    text.remove_prefix(end + 1);
  }
  if (const int error = loader.take_last(text)) raise_error(error);
  lex.build_index();
}

// The file is read twice in pieces, once to tell its encoding and once to
// load it, so a large file never has to be in memory whole beside the
// lexicon it fills.
void load_facts(lexicon& lex, const std::string& path) {
  last_error = {};
  file_reader reader(path);
  const std::unique_ptr<char[]> chunk(new char[chunk_size]);
  const bool utf8 = file_is_utf8(reader, chunk.get());
  reader.rewind();

  fact_loader loader(lex, utf8);
  std::string carry;  // the start of a line that runs past the end of a piece
  const auto stop = [&](int error) {
    reader.close();
    raise_error(error, path + ": " + std::to_string(error));
  };
  for (;;) {
    const std::size_t n = reader.read(chunk.get(), chunk_size);
    if (n == 0) break;
    const char* p = chunk.get();
    const char* const end = p + n;
    const bool regular = carriage_returns_only_before_line_feeds(p, n);
    while (const void* found = std::memchr(p, '\n', static_cast<std::size_t>(end - p))) {
      const auto* lf = static_cast<const char*>(found);
      int error;
      if (carry.empty()) {
        error = loader.take({p, static_cast<std::size_t>(lf - p)}, regular);
      } else {
        carry.append(p, lf);
        error = loader.take(carry);
        carry.clear();
      }
      if (error != 0) stop(error);
      p = lf + 1;
    }
    carry.append(p, end);
  }
  if (const int error = loader.take_last(carry)) stop(error);
  reader.close();
  lex.build_index();
}

}  // namespace zv
