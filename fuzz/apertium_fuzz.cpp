// The reader of the Apertium analyser's stream and the import built on it.
// Two readings of every input:
// - as a raw stream: the reader either gives units or stops with a format
//   error inside the stream; the import's counts add up, it adds only
//   words that the sentence splitter keeps whole, never a pair twice, and
//   a second import of the same stream adds nothing;
// - as a list of units: written out with every special character escaped,
//   they must read back exactly as they were.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz_input.h"
#include "lexicon/apertium_import.h"
#include "lexicon/tokenizer.h"

namespace {

using zv::fuzzing::check;
using zv::fuzzing::fuzz_input;

std::size_t count_of(std::string_view s, char c) {
  std::size_t n = 0;
  for (const char x : s) n += x == c;
  return n;
}

void read_raw(std::string_view stream) {
  zv::apertium_reader reader(stream);
  zv::apertium_unit unit;
  std::size_t units = 0, last = 0;
  try {
    while (reader.next(unit)) {
      ++units;
      check(reader.offset() > last);
      last = reader.offset();
    }
  } catch (const zv::apertium_format_error& e) {
    check(e.offset() < stream.size());
  }
  check(units <= count_of(stream, '^'));
}

void import_raw(std::string_view stream, bool utf8) {
  zv::lexicon lex;
  zv::import_counts first;
  try {
    first = zv::import_apertium(lex, stream, utf8);
  } catch (const zv::apertium_format_error&) {
    return;
  }
  check(first.words_skipped ==
        first.unknown + first.no_class + first.not_one_word + first.not_code_page_437);
  check(first.words_skipped <= first.words_read);
  check(lex.total_size() == first.entries_added);
  std::set<std::pair<int, std::string>> pairs;
  for (const zv::word_class c : zv::all_word_classes)
    lex.each_word(c, [&](std::string_view w) {
      check(pairs.emplace(static_cast<int>(c), std::string(w)).second);
      const auto token = zv::front_token(w);
      check(token && token->token.size() == w.size());
    });
  const zv::import_counts second = zv::import_apertium(lex, stream, utf8);
  check(second.entries_added == 0);
  check(second.entries_present == first.entries_added + first.entries_present);
  check(second.words_read == first.words_read);
}

// Text in which every character that the stream format gives a meaning is
// escaped with a backslash.
std::string escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (std::string_view("\\^$/<>+*[]@{}").find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

// Text between units: anything but the characters that begin units,
// blocks and escapes.
std::string between(std::string_view text) {
  std::string out;
  for (const char c : text)
    if (c != '^' && c != '[' && c != '\\') out += c;
  return out;
}

void round_trip(fuzz_input& in) {
  std::vector<zv::apertium_unit> units;
  std::string stream = between(in.bytes(8));
  for (int u = in.below(6); u > 0; --u) {
    zv::apertium_unit unit;
    unit.surface = in.bytes(8);
    stream += "^" + escaped(unit.surface);
    if (in.below(4) == 0) {
      unit.unknown = true;
      stream += "/*" + escaped(in.bytes(4));
    }
    for (int a = in.below(4); a > 0; --a) {
      zv::apertium_analysis analysis;
      analysis.lemma = in.bytes(6);
      stream += "/" + escaped(analysis.lemma);
      for (int t = in.below(4); t > 0; --t) {
        analysis.tags.push_back(in.bytes(5));
        stream += "<" + escaped(analysis.tags.back()) + ">";
      }
      // Only the first lemma of a joined analysis and its tags are kept.
      for (int j = in.below(3); j > 0; --j) {
        analysis.joined = true;
        stream += "+" + escaped(in.bytes(4)) + "<" + escaped(in.bytes(3)) + ">";
      }
      unit.analyses.push_back(std::move(analysis));
    }
    stream += "$" + between(in.bytes(4));
    if (in.below(3) == 0) stream += "[" + escaped(in.bytes(6)) + "]";
    units.push_back(std::move(unit));
  }
  zv::apertium_reader reader(stream);
  zv::apertium_unit got;
  for (const zv::apertium_unit& want : units) {
    check(reader.next(got));
    check(got.surface == want.surface && got.unknown == want.unknown);
    check(got.analyses.size() == want.analyses.size());
    for (std::size_t a = 0; a < want.analyses.size(); ++a) {
      check(got.analyses[a].lemma == want.analyses[a].lemma);
      check(got.analyses[a].tags == want.analyses[a].tags);
      check(got.analyses[a].joined == want.analyses[a].joined);
    }
  }
  check(!reader.next(got));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view stream(reinterpret_cast<const char*>(data), size);
  read_raw(stream);
  import_raw(stream, true);
  import_raw(stream, false);
  fuzz_input in(data, size);
  round_trip(in);
  return 0;
}
