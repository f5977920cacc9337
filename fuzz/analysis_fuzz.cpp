// The sentence splitter and the analysis, from a fuzz input:
// - the input's bytes as a sentence line: every token is a run of the
//   line without blanks that splits again into itself, the tokens hold
//   every other byte of the line in order, and the columns follow the
//   splitter's rule;
// - the input as a small lexicon and a sentence over its words: the fast
//   search, the parse enumerator and the tree drawing give what the plain
//   depth-first reference of the tests gives (outcome, tree, every cell).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/grammar.h"
#include "analysis/parse_tree.h"
#include "analysis/sentence_search.h"
#include "fuzz_input.h"
#include "lexicon/lexicon.h"
#include "lexicon/tokenizer.h"
#include "support/analysis_fixtures.h"
#include "support/plain_search.h"

namespace {

using zv::fuzzing::check;
using zv::fuzzing::fuzz_input;

bool is_blank(char c) {
  const auto b = static_cast<uint8_t>(c);
  return (b >= 0x09 && b <= 0x0D) || b == 0x20;
}

void split_line(std::string_view line) {
  const zv::word_split split = zv::split_words(line);
  check(split.words.size() == split.columns.size());
  std::string joined, non_blank;
  for (const char c : line)
    if (!is_blank(c)) non_blank += c;
  int start = zv::first_word_start;
  for (std::size_t i = 0; i < split.words.size(); ++i) {
    const std::string& w = split.words[i];
    check(!w.empty());
    for (const char c : w) check(!is_blank(c));
    const auto again = zv::front_token(w);
    check(again && again->token == w && again->rest.empty());
    check(split.columns[i] == zv::word_column(start, w.size()));
    start = zv::next_word_start(start, w.size());
    joined += w;
  }
  check(joined == non_blank);
}

// The longest sentence and the most entries per word that keep the
// exponential reference quick.
constexpr int most_words = 6;
constexpr int most_entries = 2;

void analyse(fuzz_input& in) {
  std::vector<std::string> pool;
  zv::lexicon lex;
  for (int w = 1 + in.below(6); w > 0; --w) {
    std::string word = in.bytes(3);
    if (word.empty()) word = std::string(1, static_cast<char>('a' + w));
    for (int e = in.below(most_entries + 1); e > 0; --e)
      lex.add_fact(static_cast<zv::word_class>(in.below(zv::word_class_count)), word);
    pool.push_back(std::move(word));
  }
  std::string line;
  for (int n = in.below(most_words + 1); n > 0; --n)
    line += (line.empty() ? "" : " ") +
            pool[static_cast<std::size_t>(in.below(static_cast<int>(pool.size())))];
  const zv::word_split s = zv::split_words(line);
  if (s.words.size() > static_cast<std::size_t>(most_words)) return;
  constexpr long limits[] = {zv::undrawable_drawing_limit, 0, 1, 2, 5};
  const long limit = limits[in.below(5)];

  zv::grid_canvas plain = zv::testing::analysis_canvas(), fast = zv::testing::analysis_canvas();
  const std::string label = " " + line + " ";
  const auto expected = zv::testing::plain_analyse(plain, lex, s.words, s.columns, label, limit);
  const auto got = zv::analyse_words(fast, lex, s.words, s.columns, label, limit);
  check(got.recognised == expected.recognised);
  check(got.undrawable_drawn == expected.undrawable_drawn);
  check(got.tree.has_value() == expected.tree.has_value());
  if (expected.tree) check(zv::to_brackets(*got.tree) == zv::to_brackets(*expected.tree));
  check(zv::testing::same_cells(fast, plain));

  std::vector<std::string> plain_parses, fast_parses;
  zv::testing::plain_parses(lex, s.words, s.columns, [&](const zv::sentence& t) {
    plain_parses.push_back(zv::to_brackets(t));
    return plain_parses.size() >= 200;
  });
  zv::parse_sentence(lex, s.words, s.columns, [&](const zv::sentence& t) {
    fast_parses.push_back(zv::to_brackets(t));
    return fast_parses.size() >= 200;
  });
  check(fast_parses == plain_parses);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  split_line(std::string_view(reinterpret_cast<const char*>(data), size));
  fuzz_input in(data, size);
  analyse(in);
  return 0;
}
