#include "lexicon/apertium_import.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "grid/cp437.h"
#include "lexicon/tokenizer.h"

namespace zv {
namespace {

[[noreturn]] void malformed(const char* what, std::size_t offset) {
  throw apertium_format_error(what, offset);
}

// Takes the escaped character after a backslash at `at`.
char escaped(std::string_view in, std::size_t& at, std::size_t unit_start) {
  if (at + 1 >= in.size()) malformed("the stream ends inside a word", unit_start);
  at += 2;
  return in[at - 1];
}

// Text up to (not including) the next unescaped character of `stops`,
// unescaped into `out`.
char read_until(std::string_view in, std::size_t& at, std::string_view stops, std::string& out,
                std::size_t unit_start) {
  for (;;) {
    if (at >= in.size()) malformed("the stream ends inside a word", unit_start);
    const char ch = in[at];
    if (ch == '\\') {
      out += escaped(in, at, unit_start);
      continue;
    }
    if (stops.find(ch) != std::string_view::npos) return ch;
    if (ch == '^' || ch == '[') malformed("a word holds an unescaped ^ or [", at);
    out += ch;
    ++at;
  }
}

bool ascii_equal_ignoring_case(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return lower(x) == lower(y);
  });
}

bool has_tag(const apertium_analysis& a, std::string_view tag) {
  return std::find(a.tags.begin(), a.tags.end(), tag) != a.tags.end();
}

// Whether `surface` (code page 437) is exactly one token of the splitter,
// that is, a word that a typed sentence can hold.
bool is_one_word(std::string_view surface) {
  const auto first = front_token(surface);
  return first && first->token.size() == surface.size();
}

// The surface in code page 437, or nothing when it holds a character that
// code page 437 lacks (the converter writes "?" for it).
std::optional<std::string> surface_in_cp437(const std::string& surface, bool utf8) {
  if (!utf8) return surface;
  std::string converted = utf8_to_cp437(surface);
  if (std::count(converted.begin(), converted.end(), '?') !=
      std::count(surface.begin(), surface.end(), '?'))
    return std::nullopt;
  return converted;
}

}  // namespace

bool apertium_reader::next(apertium_unit& unit) {
  // Skip the text between units: blanks, escaped characters and [...] blocks.
  for (;;) {
    if (at_ >= in_.size()) return false;
    const char ch = in_[at_];
    if (ch == '^') break;
    if (ch == '\\') {
      at_ += 2;
    } else if (ch == '[') {
      ++at_;
      while (at_ < in_.size() && in_[at_] != ']') at_ += in_[at_] == '\\' ? 2 : 1;
      ++at_;
    } else {
      ++at_;
    }
  }
  const std::size_t start = at_;
  unit_at_ = start;
  ++at_;
  unit.surface.clear();
  unit.unknown = false;
  unit.analyses.clear();

  char stop = read_until(in_, at_, "/$", unit.surface, start);
  while (stop == '/') {
    ++at_;
    if (at_ < in_.size() && in_[at_] == '*') {
      // ^word/*word$: the analyser does not know the word.
      ++at_;
      std::string ignored;
      stop = read_until(in_, at_, "/$", ignored, start);
      unit.unknown = true;
      continue;
    }
    apertium_analysis& a = unit.analyses.emplace_back();
    bool first_part = true;
    std::string tag, other_part;
    for (;;) {
      stop = read_until(in_, at_, "</$+", first_part ? a.lemma : other_part, start);
      if (stop == '<') {
        ++at_;
        tag.clear();
        read_until(in_, at_, ">", tag, start);
        ++at_;
        if (first_part) a.tags.push_back(tag);
        continue;
      }
      if (stop == '+') {
        ++at_;
        first_part = false;
        a.joined = true;
        continue;
      }
      break;
    }
  }
  ++at_;  // the "$"
  return true;
}

// The mapping from the analyser's tags to the ten classes. A relative marker
// wins over everything else, so that a relative pronoun tagged <prn><rel>
// (as other Apertium dictionaries write it) is a `rel` and not a `pronom`;
// the Catalan dictionary writes relatives as <rel><an>, <rel><nn> and
// <rel><adv>. The Catalan dictionary also tags the indefinite article "un"
// and quantifiers like "molt", "algun" or "cada" alike as <det><ind>: only
// the lemma "un" tells the article apart.
std::optional<word_class> class_of_analysis(const apertium_analysis& a) {
  if (a.tags.empty()) return std::nullopt;
  if (has_tag(a, "rel")) return word_class::rel;
  const std::string_view first = a.tags.front();
  if (first == "n") return word_class::sust;
  if (first == "np") return word_class::propio;
  if (first == "prn") return word_class::pronom;
  if (first == "det") {
    if (has_tag(a, "def")) return word_class::art;
    if (has_tag(a, "ind") && ascii_equal_ignoring_case(a.lemma, "un")) return word_class::art;
    return word_class::adj;  // possessive, demonstrative, quantifying, ...
  }
  if (first == "detnt") return word_class::art;   // the neuter article "el" of "el bo"
  if (first == "predet") return word_class::adj;  // "tot"
  if (first == "adj") return word_class::adj;
  // Preadverbs ("ben", "tan", "quasi", "molt" before an adjective) are
  // adverbs of degree.
  if (first == "adv" || first == "preadv") return word_class::adv;
  if (first == "cnjcoo" || first == "cnjsub" || first == "cnjadv") return word_class::conjunc;
  if (first == "pr") return word_class::prepos;
  if (first == "vblex" || first == "vbser" || first == "vbhaver" || first == "vbmod" ||
      first == "vaux")
    return word_class::verb;
  return std::nullopt;
}

import_counts import_apertium(lexicon& lex, std::string_view stream, bool utf8) {
  import_counts counts;
  apertium_reader reader(stream);
  apertium_unit unit;
  const auto skip = [&counts](std::size_t& reason) {
    ++reason;
    ++counts.words_skipped;
  };
  while (reader.next(unit)) {
    ++counts.words_read;
    uint16_t classes = 0;
    for (const apertium_analysis& a : unit.analyses)
      if (const auto c = class_of_analysis(a))
        classes = static_cast<uint16_t>(classes | 1u << static_cast<int>(*c));
    if (unit.analyses.empty() && unit.unknown) {
      skip(counts.unknown);
      continue;
    }
    if (classes == 0) {
      skip(counts.no_class);
      continue;
    }
    const auto word = surface_in_cp437(unit.surface, utf8);
    if (!word) {
      skip(counts.not_code_page_437);
      continue;
    }
    if (!is_one_word(*word)) {
      skip(counts.not_one_word);
      continue;
    }
    if (word->size() > longest_imported_word)
      throw apertium_format_error(
          "a word is longer than " + std::to_string(longest_imported_word) + " characters",
          reader.unit_offset());
    for (const word_class c : all_word_classes) {
      if (!(classes >> static_cast<int>(c) & 1u)) continue;
      if (lex.has_word(c, *word)) {
        ++counts.entries_present;
      } else {
        lex.add_fact(c, *word);
        ++counts.entries_added;
      }
    }
  }
  return counts;
}

}  // namespace zv
