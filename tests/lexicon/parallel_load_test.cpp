// The load in pieces on several threads against the load line by line:
// the same words in the same order, the same first bad line with the same
// characters read and position, the same UTF-8 decision, wherever the
// pieces are cut.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "base/errors.h"
#include "grid/cp437.h"
#include "lexicon/fact_line.h"
#include "lexicon/lexicon_file.h"
#include "lexicon/plain_fact_line.h"
#include "support/address_space.h"
#include "support/forked_child.h"
#include "support/temp_folder.h"

namespace zv {
namespace {

using testing::temp_folder;

// Everything a load gives.
struct outcome {
  std::vector<std::string> words;  // "class:word", tables in class order
  std::vector<int> counts;         // what the membership test says of each
  int error = 0;
  load_error_position where;

  bool operator==(const outcome& o) const {
    return words == o.words && counts == o.counts && error == o.error &&
           where.line == o.where.line && where.consumed == o.where.consumed &&
           where.file_position == o.where.file_position;
  }
};

void PrintTo(const outcome& o, std::ostream* os) {
  *os << o.words.size() << " words, error " << o.error << " at " << o.where.file_position
      << " consumed " << o.where.consumed << " line \"" << o.where.line << "\"";
}

outcome load_with(const std::string& path, const load_options& options) {
  outcome result;
  lexicon lex;
  // A word already there stays first: the load appends.
  lex.add_fact(word_class::verb, "ja");
  try {
    load_facts(lex, path, options);
  } catch (const load_error& e) {
    result.error = e.number();
    result.where = e.where();
  }
  for (const word_class c : all_word_classes)
    lex.each_word(c, [&](std::string_view w) {
      result.words.push_back(std::string(class_name(c)) + ":" + std::string(w));
      result.counts.push_back(lex.count(c, w));
    });
  return result;
}

// The line-by-line reader, which the pieces must match.
outcome load_line_by_line(const std::string& path) {
  return load_with(path, {.threads = 1, .piece_size = 0, .parallel_from = SIZE_MAX});
}

// Every piece size from one byte to the whole file, so that each boundary
// falls at every byte of the file once, on one and on three threads.
void expect_every_cut_loads_alike(const std::string& path, std::size_t size) {
  const outcome expected = load_line_by_line(path);
  for (const unsigned threads : {1u, 3u})
    for (std::size_t piece = 1; piece <= size + 1; ++piece)
      ASSERT_EQ(load_with(path, {.threads = threads, .piece_size = piece}), expected)
          << "piece size " << piece << ", " << threads << " threads";
}

struct file_case {
  const char* what;
  std::string bytes;
};

void PrintTo(const file_case& c, std::ostream* os) { *os << c.what; }

const std::vector<file_case> files = {
    {"CrLfLinesWithEscapes",
     "sust(\"avi\")\r\nverb(\"di\\\"u\")\r\nadj(\"a\\\\b\")\r\nadv(\"x\\ny\")\r\nrel(\"\")\r\n"},
    {"Cp437Accents", "sust(\"\x85via\")\r\nadj(\"vermell\xa2s\")\r\nverb(\"t\x82\")\r\n"},
    {"Utf8Accents", "sust(\"àvia\")\r\nadj(\"vermellós\")\r\nverb(\"té\")\r\nadv(\"ço\")\n"},
    {"Utf8WithByteOrderMark", "\xEF\xBB\xBFsust(\"àvia\")\r\nverb(\"té\")\r\n"},
    {"Utf8ByteOrderMarkThenBadLine", "\xEF\xBB\xBFsust(\"x\")\nverb(\"é\")\nbad\nadj(\"y\")\n"},
    {"Utf8ByteOrderMarkOnALaterLineIsNoMark", "sust(\"é\")\n\xEF\xBB\xBFverb(\"x\")\n"},
    {"InvalidUtf8LateKeepsCp437", "sust(\"àvia\")\nverb(\"x\")\nadj(\"\xFF\")\nadv(\"é\")\n"},
    {"Utf8CutShortAtTheEnd", "sust(\"àvia\")\nverb(\"x\")\nadj(\"\xC3"},
    {"Utf8CutShortBeforeALineFeed", "sust(\"àvia\")\nadj(\"\xC3\n\")\nverb(\"x\")\n"},
    {"BadLineInTheMiddle",
     "sust(\"avi\")\r\nverb(\"agafa\")\r\nverb( \"menja\")\r\nadj(\"bo\")\r\n"},
    {"EachErrorKind", "adj(\"a\")\nsust(\"b\")x\nadj(\"c\"\nsust(\"d\")\n"},
    {"NoParenthesis", "adv(\"ara\")\nsust,\"x\")\nverb(\"y\")\n"},
    {"NoClosingParenthesis", "adv(\"ara\")\nadj(\"bo\" )\nverb(\"y\")\n"},
    {"EmptyLineInTheMiddle", "sust(\"avi\")\r\n\r\nadj(\"bo\")\r\n"},
    {"CarriageReturnsInsideLines", "su\rst(\"a\rb\")\r\r\nverb(\"c\")\r\n\r\r"},
    {"BareLineFeedsNoLastLineEnd", "sust(\"a\")\nverb(\"b\")\nadj(\"c\")"},
    {"OnlyCarriageReturnsAfterTheLastLine", "sust(\"a\")\n\r\r\r"},
    {"LoneCtrlZOnTheLastLine", "sust(\"avi\")\r\n\x1a"},
    {"LineLongerThanManyPieces",
     "sust(\"a\")\nverb(\"" + std::string(60, 'z') + "\")\nadj(\"b\")\nbad(\"c\")\n"},
    {"EmptyFile", ""},
    {"OnlyALineFeed", "\n"},
    {"TwoFactsOnALine", "sust(\"a\")verb(\"b\")\nadj(\"c\")\n"},
};

class parallel_load_test : public ::testing::TestWithParam<file_case> {};

TEST_P(parallel_load_test, EveryCutLoadsAsLineByLine) {
  temp_folder folder;
  folder.write("analisis.len", GetParam().bytes);
  expect_every_cut_loads_alike("analisis.len", GetParam().bytes.size());
}

INSTANTIATE_TEST_SUITE_P(Files, parallel_load_test, ::testing::ValuesIn(files),
                         [](const auto& p) { return std::string(p.param.what); });

// A UTF-8 file loads as its text converted whole and read line by line in
// code page 437: the loader parses a good line before converting it and
// converts only its word, and must not tell the difference. Lines whose
// characters convert to tabs (U+25CB) or to "?" (characters code page 437
// lacks), escapes next to accents, and bad lines with accents before the
// fault. (Characters that convert to line ends are in the last test: the
// whole text converted would cut its lines there, the loader does not.)
TEST(ParallelLoad, Utf8LinesLoadAsTheirWholeConversion) {
  struct utf8_case {
    std::string bytes;
    bool nothing_ignored;
  };
  const std::vector<utf8_case> cases = {
      {"sust(\"àvia\")\r\nverb(\"di\\\"é\\\\\")\r\nadj(\"a\\é\\\")\n", true},
      {"sust(\"é\") ○\nverb(\"x\")\t ○ \n", true},
      {"sust(\"é\") é\nverb(\"x\")\n", false},
      {"sust(\"à\")  x\n", false},
      {"sust(\"a○b\")\nverb(\"○\")\n", true},
      {"sust(\"€uro\")\nverb(\"😀\")\nadj(\"a\xEF\xBB\xBF"
       "b\")\n",
       true},
      {"sust(\"à\rb\")\r\nverb(\"é\")\r\r\n", true},
      {"sust(\"à\")\nverb( \"té\")\nadj(\"x\")\n", true},
      {"sust(\"à\")\nadj(\"é\" )\n", true},
      {"sust(\"à\")\nadj(\"éé\n", true},
      {"sust(\"à\")\nàdj(\"x\")\n", true},
      {"sust(\"à\")\nsustà(\"x\")\n", true},
      {"sust(\"à\")\nsust,\"é\")\n", true},
      {"sust(\"à\")\nsust(é\")\n", true},
      {"\xEF\xBB\xBF"
       "adj(\"ç\") ○é\nsust(\"ü\"\n",
       false},
  };
  temp_folder folder;
  for (const utf8_case& c : cases) {
    SCOPED_TRACE(c.bytes);
    ASSERT_TRUE(looks_like_utf8(c.bytes));
    outcome expected;
    {
      lexicon lex;
      lex.add_fact(word_class::verb, "ja");
      try {
        load_facts_from_text(lex, decode_text_file(c.bytes));
      } catch (const load_error& e) {
        expected.error = e.number();
        expected.where = e.where();
      }
      for (const word_class k : all_word_classes)
        lex.each_word(k, [&](std::string_view w) {
          expected.words.push_back(std::string(class_name(k)) + ":" + std::string(w));
          expected.counts.push_back(lex.count(k, w));
        });
    }
    folder.write("analisis.len", c.bytes);
    EXPECT_EQ(load_line_by_line("analisis.len"), expected);
    for (const std::size_t piece : {1, 5, 1000})
      EXPECT_EQ(load_with("analisis.len", {.threads = 3, .piece_size = piece}), expected) << piece;
    if (expected.error == 0) {
      lexicon lex;
      EXPECT_EQ(load_facts(lex, "analisis.len", {.threads = 1, .parallel_from = SIZE_MAX}),
                c.nothing_ignored);
      lexicon in_pieces;
      EXPECT_EQ(load_facts(in_pieces, "analisis.len", {.threads = 3, .piece_size = 7}),
                c.nothing_ignored);
    }
  }
}

// A line is cut at its line feed before it is converted: characters that
// convert to a line feed (U+25D9) or a carriage return (U+266A) stay in
// their words.
TEST(ParallelLoad, Utf8CharactersOfLineEndsStayInTheirWords) {
  temp_folder folder;
  folder.write("analisis.len", "verb(\"◙\")\r\nadj(\"♪é\")\nsust(\"é\") ◙\nbad◙\n");
  outcome expected;
  expected.words = {"sust:" + "é"_cp, "adj:\r\x82", "verb:ja", "verb:\n"};
  expected.counts = {1, 1, 1, 1};
  expected.error = 1107;
  expected.where = {"bad\n", 4, 32};
  EXPECT_EQ(load_line_by_line("analisis.len"), expected);
  for (const std::size_t piece : {1, 5, 1000})
    EXPECT_EQ(load_with("analisis.len", {.threads = 3, .piece_size = piece}), expected) << piece;
}

// The seeds of the lexicon reader's fuzz target.
TEST(ParallelLoad, FuzzCorpusLoadsAsLineByLine) {
  const std::filesystem::path corpus = std::filesystem::path(ZV_SOURCE_DIR) / "fuzz/corpus";
  std::size_t seen = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus)) {
    if (!entry.is_regular_file()) continue;
    ++seen;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    temp_folder folder;
    folder.write("analisis.len", bytes);
    SCOPED_TRACE(entry.path().string());
    if (bytes.size() <= 2000) {
      expect_every_cut_loads_alike("analisis.len", bytes.size());
    } else {
      const outcome expected = load_line_by_line("analisis.len");
      for (const std::size_t piece : {1, 2, 3, 7, 64, 1000})
        for (const unsigned threads : {1u, 4u})
          ASSERT_EQ(load_with("analisis.len", {.threads = threads, .piece_size = piece}), expected);
    }
  }
  EXPECT_GT(seen, 0u);
}

// Forty lines in eight pieces of five lines each; a bad line put, in turn,
// at every line: first, middle and last of every piece.
TEST(ParallelLoad, BadLineInEveryPieceReportsItsPosition) {
  std::vector<std::string> lines;
  for (int i = 0; i < 40; ++i)
    lines.push_back(std::string(i % 2 ? "verb" : "sust") + "(\"w" + std::to_string(100 + i) +
                    "\")");                            // 11 characters
  const std::size_t line_bytes = lines[0].size() + 2;  // CR LF
  const std::vector<std::pair<std::string, int>> bad_kinds = {
      {"Sust(\"x\")", 1107}, {"adj,\"x\")", 1108}, {"adj(x\")", 1103}, {"adj(\"x\" )", 1109}};
  temp_folder folder;
  for (std::size_t bad = 0; bad < lines.size(); ++bad) {
    for (const auto& [text, error] : bad_kinds) {
      std::string bytes;
      for (std::size_t i = 0; i < lines.size(); ++i) bytes += (i == bad ? text : lines[i]) + "\r\n";
      folder.write("analisis.len", bytes);
      const outcome got = load_with("analisis.len", {.threads = 4, .piece_size = 5 * line_bytes});
      EXPECT_EQ(got, load_line_by_line("analisis.len")) << "line " << bad;
      EXPECT_EQ(got.error, error);
      EXPECT_EQ(got.where.line, text);
      EXPECT_EQ(got.where.file_position, bad * (lines[0].size() + 1)) << "line " << bad;
      EXPECT_EQ(got.words.size(), 1 + bad);  // "ja" and the lines before
    }
  }
}

// The plain reading of a file, line by line, as the loader must give it:
// the file is UTF-8 when it looks so (and then loses a byte-order mark at
// its start), each line is cut at its line feed, loses its carriage
// returns and, in UTF-8, is converted whole before it is parsed; what
// follows the last line feed counts when it holds more than carriage
// returns; positions count the characters of the lines read, one per line
// end.
outcome plain_reading(const std::string& bytes) {
  outcome result;
  lexicon lex;
  lex.add_fact(word_class::verb, "ja");
  const bool utf8 = looks_like_utf8(bytes);
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t lf; (lf = bytes.find('\n', from)) != std::string::npos; from = lf + 1)
    lines.push_back(bytes.substr(from, lf - from));
  if (bytes.find_first_not_of('\r', from) != std::string::npos) lines.push_back(bytes.substr(from));
  uint64_t position = 0;
  std::string scratch;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string line;
    for (const char c : lines[i])
      if (c != '\r') line += c;
    if (utf8) {
      if (i == 0 && line.starts_with(utf8_byte_order_mark))
        line.erase(0, utf8_byte_order_mark.size());
      line = utf8_to_cp437(line);
    }
    const fact_line fact = parse_fact_line(line, scratch);
    if (fact.error != 0) {
      result.error = fact.error;
      result.where = {line, fact.consumed, position};
      break;
    }
    lex.add_fact(fact.cls, fact.word);
    position += line.size() + 1;
  }
  for (const word_class c : all_word_classes)
    lex.each_word(c, [&](std::string_view w) {
      result.words.push_back(std::string(class_name(c)) + ":" + std::string(w));
      result.counts.push_back(lex.count(c, w));
    });
  return result;
}

// A usual line is taken in one pass, whichever class is tried first (the
// line before's), only where the general parse gives a good fact with
// nothing after it, always where its line ends right after its ")", and
// then with the same class and word.
TEST(ParallelLoad, UsualLinesParseAsTheGeneralWayWhateverClassIsTriedFirst) {
  std::vector<std::string> lines;
  for (const word_class c : all_word_classes) {
    const std::string name(class_name(c));
    lines.push_back(name + "(\"x\")");
    lines.push_back(name + "(\"\")");
    lines.push_back(name + "(\"" + std::string(40, 'y') + "\")");
    lines.push_back(name + "x(\"x\")");
    lines.push_back(name.substr(0, name.size() - 1) + "(\"x\")");
    lines.push_back(name + "(x\")");
    lines.push_back(name + "(\"x\"");
    lines.push_back(name + "(\"x\") ");
  }
  std::string scratch;
  std::vector<word_class> guesses(all_word_classes.begin(), all_word_classes.end());
  guesses.push_back(plain_line::no_guess);
  for (const std::string& line : lines)
    for (const std::string end : {"\n", "\r\n"}) {
      // Room to read ahead, as in a piece of a file.
      const std::string text = line + end + "sust(\"next\")\n";
      const fact_line general = parse_fact_line(line, scratch);
      const bool good = general.error == 0 && !general.text_after;
      for (const word_class guess : guesses) {
        SCOPED_TRACE(line + " guess " + std::to_string(static_cast<int>(guess)));
        const plain_fact_line fact =
            parse_plain_fact_line(text.data(), text.data() + text.size(), guess);
        if (good && line.ends_with(')')) {
          ASSERT_NE(fact.next, nullptr);
        }
        if (!fact.next) continue;
        ASSERT_TRUE(good);
        EXPECT_EQ(fact.next, text.data() + line.size() + end.size());
        EXPECT_EQ(fact.cls, general.cls);
        EXPECT_EQ(fact.word, general.word);
      }
    }
}

// A usual line whose word has escapes is taken in one pass only where the
// general parse of the line as read (carriage returns dropped) gives a good
// fact with nothing after it, and then gives the same class and word;
// wherever the text ends, the pass reads nothing past it and takes nothing
// it cannot see whole.
TEST(ParallelLoad, EscapedLinesTakenInOnePassParseAsTheGeneralWay) {
  const std::vector<std::string> lines = {
      "sust(\"a\\nb\")",  "adj(\"\\\\\")",    "verb(\"x\\\"y\")", "rel(\"\\\")",
      "adv(\"a\\\")\")",  "adv(\"a\\x\")",    "pronom(\"\\\"\")", "art(\"\\\r\")",
      "art(\"a\\\rn\")",  "conjunc(\"\\n\")", "prepos(\"é\\n\")", "sust(\"a\\n\") x",
      "sust(\"a\\n\")  ", "Sust(\"a\\n\")",   "sust(\"a\\n\"",    "sust(\"a\\n",
      "sust(\"a\\n\"\r)", "sust(\"a\r\\n\")", "propio(\"\\\\n\")"};
  std::string scratch, general_scratch;
  for (const std::string& line : lines)
    for (const std::string end : {"\n", "\r\n", "\r\r\n", ""}) {
      const std::string text = line + end;
      std::string read = line;
      std::erase(read, '\r');
      const fact_line general = parse_fact_line(read, general_scratch);
      const bool good = general.error == 0 && !general.text_after && !end.empty();
      for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        SCOPED_TRACE(text.substr(0, cut));
        const std::unique_ptr<char[]> bytes(new char[cut + 1]);
        std::memcpy(bytes.get(), text.data(), cut);
        const plain_fact_line fact =
            parse_escaped_fact_line(bytes.get(), bytes.get() + cut, scratch);
        if (!fact.next) continue;
        EXPECT_LE(fact.next, bytes.get() + cut);
        ASSERT_TRUE(good);
        EXPECT_EQ(fact.cls, general.cls);
        EXPECT_EQ(fact.word, general.word);
        EXPECT_EQ(fact.length, line.size());
      }
      // Taken in one pass at least when it ends at its ")" and nothing but
      // its line end is a carriage return.
      if (good && end != "\r\r\n" && line.ends_with(')') && line.find('\r') == std::string::npos) {
        const plain_fact_line whole =
            parse_escaped_fact_line(text.data(), text.data() + text.size(), scratch);
        EXPECT_NE(whole.next, nullptr) << text;
      }
    }
}

// Random files of good lines with every kind of word (plain, accented in
// code page 437 or in UTF-8 of two to four bytes, escapes, lone
// backslashes, carriage returns inside, long words whose letters fall
// across any sixteen-byte boundary, repeated words), text after facts,
// every line end, an occasional bad line or byte-order mark: the loader,
// line by line and in pieces, reads them as the plain reading does.
TEST(ParallelLoad, RandomFilesLoadAsThePlainReading) {
  uint64_t state = 2027;
  const auto next = [&](uint64_t below) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return (state >> 33) % below;
  };
  const std::vector<std::string> ascii = {"a", "b", "ca", "la", "ment", "x", "q", " ", "\t"};
  const std::vector<std::string> utf8_letters = {"à", "é", "ç", "·", "ü", "ñ",     "ò",
                                                 "€", "○", "◙", "♪", "😀", "\u00A0"};
  const std::vector<std::string> odd = {"\\\"", "\\\\", "\\n", "\\", "\r", "\\x"};
  const std::vector<std::string> bad_lines = {
      "Sust(\"x\")", "adj,\"x\")", "adj(x\")", "adj(\"x\" )", "adj(\"x", "", "verb(\"é\""};
  const std::vector<std::string> ends = {"\r\n", "\n", "\r\n", "\r\r\n", "\n"};
  const std::vector<std::string> after = {" ", "\t ", " x", " ○", "é"};
  temp_folder folder;
  for (int file = 0; file < 300; ++file) {
    // 0: UTF-8, 1: code page 437, 2: UTF-8 with one stray byte somewhere.
    const auto kind = next(3);
    std::string bytes = kind == 0 && next(4) == 0 ? std::string(utf8_byte_order_mark) : "";
    std::vector<std::string> words;
    const auto lines = 1 + next(40);
    for (uint64_t l = 0; l < lines; ++l) {
      if (next(40) == 0) {
        bytes += bad_lines[next(bad_lines.size())] + ends[next(ends.size())];
        continue;
      }
      std::string word;
      if (!words.empty() && next(8) == 0) {
        word = words[next(words.size())];
      } else {
        const auto pieces = next(4) == 0 ? 8 + next(30) : next(8);
        for (uint64_t k = 0; k < pieces; ++k) {
          const auto pick = next(10);
          if (pick < 5)
            word += ascii[next(ascii.size())];
          else if (pick < 9)
            word += kind == 1 ? std::string(1, static_cast<char>(0x80 + next(128)))
                              : utf8_letters[next(utf8_letters.size())];
          else
            word += odd[next(odd.size())];
        }
        words.push_back(word);
      }
      bytes +=
          std::string(class_name(all_word_classes[next(word_class_count)])) + "(\"" + word + "\")";
      if (next(12) == 0) bytes += after[next(after.size())];
      bytes += ends[next(ends.size())];
    }
    if (bytes.size() > 2 && next(5) == 0)
      bytes.resize(bytes.size() - 1 - next(2));  // no last line end
    if (kind == 2) bytes[next(bytes.size())] = '\xFF';
    folder.write("analisis.len", bytes);
    const outcome expected = plain_reading(bytes);
    SCOPED_TRACE(bytes);
    ASSERT_EQ(load_line_by_line("analisis.len"), expected);
    for (const std::size_t piece : {std::size_t{1}, 1 + next(64), bytes.size() + 1})
      ASSERT_EQ(load_with("analisis.len", {.threads = 3, .piece_size = piece}), expected) << piece;
  }
}

// A UTF-8 file of many of the line-by-line reader's pieces (256 KB):
// lines that run from one piece into the next, letters of two bytes cut
// by a piece's end, a character of three bytes, escapes, text after facts,
// every line end; a bad line early, late or not at all: as the plain
// reading.
TEST(ParallelLoad, Utf8FileOfManyPiecesLoadsAsThePlainReading) {
  uint64_t state = 99;
  const auto next = [&](uint64_t below) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return (state >> 33) % below;
  };
  const std::vector<std::string> letters = {"a", "ment", "x",    "à",    "é", "ç",      "·",
                                            "ü", "ò",    "\\\"", "\\\\", " ", "\u00A0", "ñ"};
  const std::vector<std::string> ends = {"\n", "\r\n", "\n", "\r\r\n"};
  temp_folder folder;
  for (const std::size_t bad_at : {std::size_t{0}, std::size_t{3000}, std::size_t{25000}}) {
    std::string bytes;
    for (std::size_t line = 1; bytes.size() < (std::size_t{1} << 20); ++line) {
      if (line == bad_at) {
        bytes += "adj(\"é\" x\n";
        continue;
      }
      std::string word;
      for (auto k = 1 + next(12); k > 0; --k) word += letters[next(letters.size())];
      if (line == 36000) word += "€";
      bytes +=
          std::string(class_name(all_word_classes[next(word_class_count)])) + "(\"" + word + "\")";
      if (next(50) == 0) bytes += " é";
      bytes += ends[next(ends.size())];
    }
    folder.write("analisis.len", bytes);
    SCOPED_TRACE(bad_at);
    ASSERT_EQ(load_line_by_line("analisis.len"), plain_reading(bytes));
  }
}

// The line-by-line reader reads a file as UTF-8 until it knows better,
// and a file can turn out not to be UTF-8 far past what it has read: an
// invalid byte, or a character cut short at the end, well after the
// first piece read, with a bad line before it or after it. It reads as
// code page 437 then, and a file that stays UTF-8 keeps its first bad line.
// The word of a plain good line that breaks UTF-8 counts as much as any
// byte: the reader checks such lines itself as it converts them.
TEST(ParallelLoad, FileThatTurnsOutNotToBeUtf8LoadsAsCodePage437) {
  std::string start;
  for (int i = 0; start.size() < (std::size_t{600} << 10); ++i)
    start += std::string(i % 3 ? "adj" : "sust") + "(\"àvia" + std::to_string(i) + "\")\r\n";
  const std::string bad = "verb( \"té\")\r\n";
  struct late_case {
    const char* what;
    std::string bytes;
    int error;
  };
  std::vector<late_case> cases = {
      {"InvalidByteLate", start + "adv(\"\xFF\")\r\nsust(\"é\")\r\n", 0},
      {"CutShortAtTheEnd", start + "adv(\"\xC3", 1109},
      {"BadLineThenInvalidByte", bad + start + "adv(\"\xFF\")\r\n", 1103},
      {"InvalidByteThenBadLine", start + "adv(\"\xFF\")\r\n" + bad, 1103},
      {"BadLineInValidUtf8", start + bad + start, 1103},
  };
  // Each breaks UTF-8 differently: a continuation byte alone (code page
  // 437's c cedilla), a lead before ASCII, at the word's end or before
  // another lead, overlong leads, a character of three bytes cut short;
  // lines follow, so that the reader has bytes to read ahead.
  std::string after;
  for (int i = 0; i < 8; ++i) after += "sust(\"\xC3\xA9" + std::to_string(i) + "\")\n";
  for (const char* word : {"\x87", "x\x87y", "\xC3x", "ab\xC3", "\xC3\xC3\xA7", "\xC0\x80",
                           "\xC1\xBF", "\xE2\x82", "\xF5\x80\x80\x80", "a\\\\\x87"}) {
    cases.push_back({word, start + "adv(\"" + word + "\")\r\n" + after, 0});
    cases.push_back({word, start + "adv(\"" + word + "\")\n" + after, 0});
  }
  temp_folder folder;
  for (const late_case& c : cases) {
    SCOPED_TRACE(c.what);
    folder.write("analisis.len", c.bytes);
    const outcome expected = plain_reading(c.bytes);
    EXPECT_EQ(expected.error, c.error);
    EXPECT_EQ(load_line_by_line("analisis.len"), expected);
    EXPECT_EQ(load_with("analisis.len", {.threads = 3, .piece_size = 4096}), expected);
  }
}

// A file of more than the threshold takes the pieces with the default
// plan; it still loads as line by line.
TEST(ParallelLoad, LargeFileWithTheDefaultPlan) {
  std::string bytes;
  for (int i = 0; bytes.size() < (std::size_t{3} << 20); ++i)
    bytes +=
        std::string(i % 3 ? "adj" : "sust") + "(\"p" + std::to_string(i % 5000) + "\\\\é\")\r\n";
  temp_folder folder;
  folder.write("analisis.len", bytes);
  EXPECT_EQ(load_with("analisis.len", {}), load_line_by_line("analisis.len"));
  bytes.insert(bytes.size() / 2 + 7, "\n");  // a line cut short half way
  folder.write("analisis.len", bytes);
  const outcome got = load_with("analisis.len", {});
  EXPECT_NE(got.error, 0);
  EXPECT_EQ(got, load_line_by_line("analisis.len"));
}

// What a load under a limit on the address space gave, in a forked child.
struct limited_load {
  bool answered = false;
  enum { loaded, bad_line, out_of_memory, other } ended = other;
  int error = 0;
  uint64_t position = 0;
  bool prefix = false;  // every table starts as the unlimited load's
  bool whole = false;   // every table is the unlimited load's
};

bool tables_start_as(const lexicon& lex, const lexicon& model, bool whole) {
  for (const word_class c : all_word_classes) {
    if (lex.size(c) > model.size(c) || (whole && lex.size(c) != model.size(c))) return false;
    for (std::size_t i = 0; i < lex.size(c); ++i)
      if (lex.word(c, i) != model.word(c, i)) return false;
  }
  return true;
}

// Loads `path` on four threads, `room` bytes of address space above what
// the child uses once the unlimited load (line by line) is in memory.
limited_load load_within(const std::string& path, std::size_t room) {
  return testing::run_in_forked_child<limited_load>(
      [&](limited_load& out) {
        lexicon model;
        model.add_fact(word_class::verb, "ja");
        try {
          load_facts(model, path, {.threads = 1});
        } catch (const load_error&) {
        }
        model.build_index();
        lexicon lex;
        lex.add_fact(word_class::verb, "ja");
        if (!testing::limit_address_space_to_more_than_in_use(room)) return;
        try {
          load_facts(lex, path, {.threads = 4});
          out.ended = limited_load::loaded;
        } catch (const load_error& e) {
          out.ended = limited_load::bad_line;
          out.error = e.number();
          out.position = e.where().file_position;
        } catch (const std::bad_alloc&) {
          out.ended = limited_load::out_of_memory;
        } catch (...) {
        }
        out.prefix = tables_start_as(lex, model, false);
        out.whole = tables_start_as(lex, model, true);
        out.answered = true;
      },
      std::chrono::seconds(120));
}

// A file too large to be held whole beside what it loads: the pieces
// cannot have their memory, and the load goes line by line, which stops
// at the bad second line having read little more than it.
TEST(ParallelLoad, FileThatCannotBeHeldWholeIsReadLineByLine) {
  ZV_SKIP_UNDER_SANITIZERS();
  std::string bytes = "sust(\"a\")\r\nSust(\"x\")\r\n";
  while (bytes.size() < (std::size_t{48} << 20))
    bytes += "adj(\"" + std::to_string(bytes.size()) + "\")\r\n";
  temp_folder folder;
  folder.write("analisis.len", bytes);
  bytes = {};
  const limited_load got = load_within("analisis.len", std::size_t{16} << 20);
  ASSERT_TRUE(got.answered);
  EXPECT_EQ(got.ended, limited_load::bad_line);
  EXPECT_EQ(got.error, 1107);
  EXPECT_EQ(got.position, 10u);
  EXPECT_TRUE(got.whole);  // "ja" and "a", as without a limit
}

// Limits from far too small to enough for the pieces: each load gives the
// whole lexicon, or runs out of memory with every table holding the first
// words of the file and nothing else, wherever it ran out (the file, the
// pieces' words, the tables' room, the index).
TEST(ParallelLoad, OutOfMemoryLeavesTheFirstWordsOfEachTable) {
  ZV_SKIP_UNDER_SANITIZERS();
  std::string bytes;
  for (int i = 0; bytes.size() < (std::size_t{8} << 20); ++i)
    bytes += std::string(i % 3 ? "adj" : "sust") + "(\"p" + std::to_string(i) + "\")\r\n";
  temp_folder folder;
  folder.write("analisis.len", bytes);
  int ran_out = 0, loaded = 0;
  for (std::size_t mib = 1; mib <= 48; mib += 1) {
    const limited_load got = load_within("analisis.len", mib << 20);
    ASSERT_TRUE(got.answered) << mib << " MiB";
    if (got.ended == limited_load::loaded) {
      ++loaded;
      EXPECT_TRUE(got.whole) << mib << " MiB";
    } else {
      ++ran_out;
      EXPECT_EQ(got.ended, limited_load::out_of_memory) << mib << " MiB";
      EXPECT_TRUE(got.prefix) << mib << " MiB";
    }
  }
  EXPECT_GT(ran_out, 0);
  EXPECT_GT(loaded, 0);
}

}  // namespace
}  // namespace zv
