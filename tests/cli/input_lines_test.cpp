// Lines and pieces of running text as standard input gives them: every
// kind of line end, and long lines of many sentences cut where a sentence
// ends, so that the splitter of running text finds in the pieces the very
// sentences it finds in the whole line.
#include "cli/input_lines.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "analysis/running_text.h"
#include "grid/cp437.h"
#include "lexicon/lexicon_file.h"

namespace zv {
namespace {

std::vector<std::string> lines_of(const std::string& input, std::size_t limit = 1000) {
  std::istringstream in(input);
  input_lines lines(in, limit);
  std::vector<std::string> out;
  std::string line;
  bool cut = false;
  while (lines.next(line, cut)) out.push_back(line + (cut ? "[cut]" : ""));
  return out;
}

struct piece {
  std::string text;
  bool cut;
};

std::vector<piece> pieces_of(const std::string& input, std::size_t limit) {
  std::istringstream in(input);
  running_text_pieces pieces(in, limit);
  std::vector<piece> out;
  std::string text;
  bool cut = false;
  while (pieces.next(text, cut)) out.push_back({text, cut});
  return out;
}

TEST(InputLines, EndAtALineFeedACarriageReturnOrBoth) {
  using lines = std::vector<std::string>;
  const struct {
    std::string input;
    lines expected;
  } cases[] = {
      {"a b\nc d\n", {"a b", "c d"}},
      {"a b\r\nc d\r\n", {"a b", "c d"}},
      {"a b\rc d\r", {"a b", "c d"}},        // the old Mac OS's
      {"a b\rc d", {"a b", "c d"}},          // without an end at the end
      {"a b\r\rc d\n", {"a b", "", "c d"}},  // two ends: an empty line between
      {"a b\r\r\nc d", {"a b", "", "c d"}},  // a lone one, then CR LF
      {"a b\n\rc d", {"a b", "", "c d"}},    // LF CR is two ends
      {"\r", {""}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(lines_of(c.input), c.expected) << c.input;
  // The bound counts the line's bytes, not its end.
  EXPECT_EQ(lines_of("abcd\r\nabcde\rab", 4), (lines{"abcd", "abcd[cut]", "ab"}));
  // Running text takes the same line ends.
  std::vector<std::string> texts;
  for (const piece& p : pieces_of("la noia\rmenja\r\nuna poma\n\rx", 100)) texts.push_back(p.text);
  EXPECT_EQ(texts, (lines{"la noia", "menja", "una poma", "", "x"}));
}

// A line of running text made of pieces of sentences: words, numbers with
// points, marks that end sentences alone and in runs, brackets, quotes and
// UTF-8 letters.
std::string random_paragraph(std::mt19937& random, std::size_t bytes) {
  static const std::vector<std::string> pieces = {
      "el",   "meu",  "avi",      "agafa", "l'abric", "3.5", "12.", "àvia",
      "Joan", "(que", "viu)",     ",",     ".",       "!",   "?",   "...",
      "?!",   ". .",  "\"dorm\"", "x.y",   "€",       "…",   "’s",  "\t"};
  std::string text;
  while (text.size() < bytes) {
    text += pieces[static_cast<std::size_t>(random()) % pieces.size()];
    const int gap = static_cast<int>(random() % 6);
    text += gap == 0 ? "" : gap == 1 ? "  " : " ";
  }
  return text;
}

// What the splitter keeps of a sentence: the whole of it.
std::string described(const text_sentence& s) {
  std::string out = s.original + "|" + s.line;
  for (const auto& f : s.folded) out += "|" + f.written + ">" + f.taken;
  for (const auto& m : s.left_out) out += "|" + m.text + "@" + std::to_string(m.at);
  return out;
}

std::vector<std::string> split(const std::string& utf8, const lexicon& lex) {
  std::vector<std::string> out;
  for (const text_sentence& s : split_running_text(decode_text_file(plain_marks(utf8)), lex))
    out.push_back(described(s));
  return out;
}

TEST(RunningTextPieces, ALongLineIsCutOnlyWhereItsSentencesEnd) {
  lexicon lex;
  load_facts_from_text(lex, "sust(\"avi\")\nart(\"el\")\nart(\"'\")\nverb(\"agafa\")\n");
  std::mt19937 random(5);
  int compared = 0;
  for (int round = 0; round < 400; ++round) {
    const std::size_t limit = 60 + static_cast<std::size_t>(round % 120);
    const std::string line = random_paragraph(random, 20 + random() % 600);
    std::vector<std::string> from_pieces;
    bool any_cut = false;
    for (const piece& p : pieces_of(line + "\n", limit)) {
      ASSERT_LE(p.text.size(), limit);
      any_cut = any_cut || p.cut;
      for (const std::string& s : split(p.text, lex)) from_pieces.push_back(s);
    }
    // A sentence longer than the limit is cut short on purpose; every other
    // line reads as a whole.
    if (!any_cut) {
      EXPECT_EQ(from_pieces, split(line, lex)) << "limit " << limit << ": " << line;
      ++compared;
    }
  }
  // Most lines hold no sentence longer than the limit.
  EXPECT_GT(compared, 200);
}

TEST(RunningTextPieces, ASentenceTooLongIsCutAndTheNextOneFollows) {
  const std::string long_sentence = "el avi agafa " + std::string(300, 'a');
  const std::vector<piece> got =
      pieces_of("Joan dorm. " + long_sentence + ". Joan dorm. Joan\rmenja.", 64);
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].text, "Joan dorm. ");
  EXPECT_FALSE(got[0].cut);
  EXPECT_EQ(got[1].text, long_sentence.substr(0, 64));
  EXPECT_TRUE(got[1].cut);
  EXPECT_EQ(got[2].text, "Joan dorm. Joan");
  EXPECT_FALSE(got[2].cut);
  EXPECT_EQ(got[3].text, "menja.");
  // A line within the limit is one piece, whatever it holds.
  const std::string line = "Joan dorm. El avi agafa. Ja!";
  ASSERT_EQ(pieces_of(line, line.size()).size(), 1u);
  EXPECT_EQ(pieces_of(line, line.size())[0].text, line);
}

}  // namespace
}  // namespace zv
