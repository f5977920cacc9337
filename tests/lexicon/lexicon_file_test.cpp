/*
 * Exercises saving a lexicon as text, one fact per line such as sust("avi"), and loading it back
 * from a file or from memory. The save tests compare exact bytes; the round-trip tests flatten
 * both lexicons into "class:word" lists and compare those. The load tests mostly go through one
 * helper that writes the bytes, loads them and turns an error into its number, leaving the
 * position in a shared variable that must be read before the next call. A fixture with a text of
 * over 3 MiB repeats the checks where lines cross the reader's pieces.
 */
#include "lexicon/lexicon_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "base/errors.h"
#include "grid/cp437.h"
#include "support/error_of.h"
#include "support/temp_folder.h"

namespace zv {
namespace {

using testing::temp_folder;

// The number of the error a call raised, 0 when it raised none.
using testing::error_of;

// Every table as one list of "class:word" strings, for whole comparisons.
std::vector<std::string> contents(const lexicon& lex) {
  // Words come out grouped by class in the order of all_word_classes, and in insertion order only
  // within a class. Loading verb "b", sust "a", verb "c" therefore gives sust:a, verb:b, verb:c,
  // and expected lists must be written that way.
  std::vector<std::string> all;
  for (const word_class c : all_word_classes)
    lex.each_word(c, [&](std::string_view w) {
      all.push_back(std::string(class_name(c)) + ":" + std::string(w));
    });
  return all;
}

// Test names from the cases' descriptions.
template <typename T>
std::string case_name(const ::testing::TestParamInfo<T>& param) {
  // GoogleTest accepts only letters, digits and underscores in parameter names, and they must be
  // unique within a suite. "ctrl-z is ordinary" becomes ctrl_z_is_ordinary, so two descriptions
  // that differ only in punctuation would collide. The cast is needed because isalnum is undefined
  // for negative char values.
  std::string name;
  for (const char c : std::string(param.param.what))
    name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

// Where the last load_file_text stopped, from the error it raised.
load_error_position last_where;

// Returns 0 or the error number. Facts read before a bad line stay in lex, which the callers
// check. The file is written through the folder but loaded by its bare name, so the folder has to
// be the current directory during the call.
int load_file_text(lexicon& lex, const temp_folder& folder, const std::string& bytes) {
  folder.write("analisis.len", bytes);
  // Cleared first, so that a position left by an earlier call cannot satisfy a later expectation.
  // It also stays cleared when the error is a runtime_error that is not a load_error.
  last_where = {};
  try {
    load_facts(lex, "analisis.len");
    return 0;
  } catch (const load_error& e) {
    last_where = e.where();
    return e.number();
  } catch (const runtime_error& e) {
    return e.number();
  }
}

// The verb is added first but written last, since the file follows the class order. Inside a word
// a quote and a backslash each gain a backslash, a line feed becomes backslash and n, and a
// carriage return becomes a blank. The é is written as the single code page 437 byte 0x82.
TEST(SaveFacts, WritesTheFormatExactly) {
  temp_folder folder;
  lexicon lex;
  lex.add_fact(word_class::verb, "agafa");
  lex.add_fact(word_class::sust, "avi");
  lex.add_fact(word_class::sust, "");
  lex.add_fact(word_class::adj, "di\"u a\\b\nc\rd");
  lex.add_fact(word_class::adv, "més"_cp);
  save_facts(lex, "analisis.len");
  EXPECT_EQ(folder.read("analisis.len"),
            "sust(\"avi\")\r\nsust(\"\")\r\nadj(\"di\\\"u a\\\\b\\nc d\")\r\nadv(\"m\x82s\")\r\n"
            "verb(\"agafa\")\r\n");
  EXPECT_EQ(facts_text(lex), folder.read("analisis.len"));
}

TEST(SaveFacts, EmptyLexiconGivesAnEmptyFile) {
  temp_folder folder;
  // Old contents make the test meaningful: saving nothing must still truncate the file, not leave
  // the earlier fact in place.
  folder.write("analisis.len", "sust(\"vell\")\r\n");
  save_facts(lexicon{}, "analisis.len");
  ASSERT_TRUE(folder.exists("analisis.len"));
  EXPECT_EQ(folder.read("analisis.len"), "");
}

TEST(SaveFacts, WithBackupKeepsThePreviousFile) {
  temp_folder folder;
  folder.write("analisis.len", "sust(\"vell\")\r\n");
  lexicon lex;
  lex.add_fact(word_class::sust, "nou");
  save_facts_with_backup(lex, "analisis.len");
  EXPECT_EQ(folder.read("analisis.len"), "sust(\"nou\")\r\n");
  // The backup's name swaps the extension for .bak, and it holds the bytes from before the save.
  EXPECT_EQ(folder.read("analisis.bak"), "sust(\"vell\")\r\n");
}

TEST(SaveFacts, FullDiskIsReported) {
  lexicon lex;
  lex.add_fact(word_class::sust, "avi");
  // Opening /dev/full succeeds and writes to it fail for lack of space. With a single short line
  // the failure may show only when the buffer is flushed at the end, so that last step has to be
  // checked too.
  EXPECT_EQ(error_of([&] { save_facts(lex, "/dev/full"); }), error_code::cannot_write_file);
  // Large enough that the buffer fills before the close.
  for (int i = 0; i < 20000; ++i) lex.add_fact(word_class::verb, "agafava");
  // Each added line, verb("agafava") with CR LF, takes 17 bytes, so about 340,000 bytes are
  // written and the failure arrives in the middle of the output.
  EXPECT_EQ(error_of([&] { save_facts(lex, "/dev/full"); }), error_code::cannot_write_file);
}

TEST(SaveFacts, FileThatCannotBeCreatedIsReported) {
  temp_folder folder;
  lexicon lex;
  EXPECT_EQ(error_of([&] { save_facts(lex, "no-such-folder/analisis.len"); }),
            error_code::cannot_create_file);
}

TEST(SaveFacts, ReadOnlyFolderIsReported) {
  // Root ignores the permission bits, so the saves below would succeed and the expectations fail.
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  temp_folder folder;
  ASSERT_EQ(::mkdir("locked", 0555), 0);
  lexicon lex;
  EXPECT_EQ(error_of([&] { save_facts(lex, "locked/analisis.len"); }),
            error_code::cannot_create_file);
  // There is no earlier file to back up here, so the error reported is still the one for creating
  // the new file.
  EXPECT_EQ(error_of([&] { save_facts_with_backup(lex, "locked/analisis.len"); }),
            error_code::cannot_create_file);
}

TEST(SaveAndLoad, EveryKindOfWordSurvives) {
  temp_folder folder;
  lexicon lex;
  // Words that could upset the quoting: a final backslash, a quote followed by a parenthesis, and
  // a backslash followed by n, which must not come back as a line feed. The word with a zero byte
  // needs its explicit length, or the string would end after the "a". No word has a carriage
  // return, because that does not survive a save.
  const std::vector<std::string> words = {
      "",   "avi",  "di\"u", "a\\b",    "l\xA1nia\nnova",       "\\n", "x\\",     "\\",
      "\"", "\x1a", "\"\")", "Àvia"_cp, std::string("a\0b", 3), "  ",  "a(b),c]d"};
  for (const word_class c : all_word_classes)
    for (const std::string& w : words) lex.add_fact(c, w);
  save_facts(lex, "analisis.len");
  lexicon back;
  load_facts(back, "analisis.len");
  EXPECT_EQ(contents(back), contents(lex));
}

// Longer than the blocks the writer and the reader work in.
TEST(SaveAndLoad, VeryLongWordsSurvive) {
  temp_folder folder;
  lexicon lex;
  std::string long_word;
  // Every thousandth character is a quote, 400 in all, so the word takes 400,400 bytes once
  // escaped and escapes fall at many offsets. The short words before and after the long ones show
  // whether a neighbour was damaged.
  for (int i = 0; i < 400000; ++i)
    long_word += i % 1000 == 0 ? '"' : static_cast<char>('a' + i % 26);
  lex.add_fact(word_class::sust, "abans");
  lex.add_fact(word_class::sust, long_word);
  lex.add_fact(word_class::verb, std::string(3 << 20, 'x'));
  lex.add_fact(word_class::verb, "despr\x82s");
  save_facts(lex, "analisis.len");
  lexicon back;
  load_facts(back, "analisis.len");
  EXPECT_EQ(contents(back), contents(lex));
}

// The loader drops carriage returns wherever they stand, so one written as it is would vanish and
// join "a" to "b". The writer puts a blank in its place, which keeps the word's length.
TEST(SaveAndLoad, CarriageReturnInAWordComesBackAsABlank) {
  temp_folder folder;
  lexicon lex;
  lex.add_fact(word_class::sust, "a\rb");
  save_facts(lex, "analisis.len");
  lexicon back;
  load_facts(back, "analisis.len");
  EXPECT_EQ(contents(back), std::vector<std::string>{"sust:a b"});
}

struct good_file {
  const char* what;
  std::string bytes;
  std::vector<std::string> loaded;
};

class LoadGoodFile : public ::testing::TestWithParam<good_file> {};

TEST_P(LoadGoodFile, LoadsEveryLine) {
  temp_folder folder;
  lexicon lex;
  EXPECT_EQ(load_file_text(lex, folder, GetParam().bytes), 0);
  EXPECT_EQ(contents(lex), GetParam().loaded);
  // The in-memory reader agrees with the file reader.
  lexicon from_text;
  // Both readers must accept the same text, so a case added to the list below is checked against
  // each of them.
  EXPECT_EQ(error_of([&] { load_facts_from_text(from_text, GetParam().bytes); }), 0);
  EXPECT_EQ(contents(from_text), GetParam().loaded);
}

// Some limits these cases fix: reading a line stops at the closing parenthesis, so a second fact
// on it is ignored without an error. A backslash before a letter other than n stays in the word
// along with the letter. A last line needs no line feed, and a file with nothing but a carriage
// return counts as empty, not as one empty line.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadGoodFile,
    ::testing::Values(
        good_file{"empty file", "", {}}, good_file{"only a carriage return", "\r", {}},
        good_file{"crlf", "sust(\"avi\")\r\nverb(\"agafa\")\r\n", {"sust:avi", "verb:agafa"}},
        good_file{"bare lf", "sust(\"avi\")\nverb(\"agafa\")\n", {"sust:avi", "verb:agafa"}},
        good_file{
            "last line without lf", "sust(\"avi\")\nverb(\"agafa\")", {"sust:avi", "verb:agafa"}},
        good_file{"carriage returns anywhere",
                  "s\rust(\"a\rvi\")\r\r\n\rverb(\"x\")",
                  {"sust:avi", "verb:x"}},
        good_file{"classes in any order",
                  "verb(\"b\")\nsust(\"a\")\nverb(\"c\")\n",
                  {"sust:a", "verb:b", "verb:c"}},
        good_file{"empty word", "sust(\"\")\n", {"sust:"}},
        good_file{"text after the parenthesis", "sust(\"avi\") % el meu avi\n", {"sust:avi"}},
        good_file{"two facts on a line", "sust(\"a\")verb(\"b\")\n", {"sust:a"}},
        good_file{"escapes", "adj(\"\\\"\\\\\\n\")\n", {"adj:\"\\\n"}},
        good_file{"backslash before another letter", "adv(\"a\\qb\\\")\")\n", {"adv:a\\qb\")"}},
        good_file{
            "ctrl-z is ordinary", "sust(\"a\x1a\")\x1a\nverb(\"b\")\n", {"sust:a\x1a", "verb:b"}},
        good_file{"blanks inside the word", "sust(\" a b \")\n", {"sust: a b "}},
        good_file{"all ten classes",
                  "sust(\"1\")\npropio(\"2\")\npronom(\"3\")\nrel(\"4\")\nart(\"5\")\nadj(\"6\")\n"
                  "adv(\"7\")\nconjunc(\"8\")\nprepos(\"9\")\nverb(\"10\")\n",
                  {"sust:1", "propio:2", "pronom:3", "rel:4", "art:5", "adj:6", "adv:7",
                   "conjunc:8", "prepos:9", "verb:10"}}),
    case_name<good_file>);

// The line is reported without its carriage returns, and position is where it starts, counting
// each earlier line's characters plus one for its line feed. The consumed count says how far into
// the line the reader got. The loaded list holds the facts from the lines before the bad one, in
// class order.
struct bad_file {
  const char* what;
  std::string bytes;
  int error;
  std::string line;
  int consumed;
  uint64_t position;
  std::vector<std::string> loaded;
};

class LoadBadFile : public ::testing::TestWithParam<bad_file> {};

TEST_P(LoadBadFile, StopsAtTheBadLineWithItsPosition) {
  const bad_file& c = GetParam();
  temp_folder folder;
  lexicon lex;
  EXPECT_EQ(load_file_text(lex, folder, c.bytes), c.error);
  EXPECT_EQ(last_where.line, c.line);
  EXPECT_EQ(last_where.consumed, c.consumed);
  EXPECT_EQ(last_where.file_position, c.position);
  EXPECT_EQ(contents(lex), c.loaded);
}

// The positions below rest on these lengths: a second line starts at 11 + 1 = 12 and a third at 12
// + 13 + 1 = 26, with LF or CR LF alike.
const std::string line1 = "sust(\"avi\")";    // 11 characters
const std::string line2 = "verb(\"agafa\")";  // 13 characters

// As the cases show, 1103 is a missing opening quote, 1107 an unknown class name, 1108 a name not
// followed by an opening parenthesis and 1109 a missing closing quote or parenthesis. For 1103 and
// 1107 consumed stops before the offending character; for 1108 and 1109 it includes it. Running
// off the end counts as one more: "sust" alone has 4 characters but consumes 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadBadFile,
    ::testing::Values(
        bad_file{"blank before the quote of a verb",
                 "verb( \"agafa\")\n",
                 1103,
                 "verb( \"agafa\")",
                 5,
                 0,
                 {}},
        bad_file{"no quote", "sust(avi)\n", 1103, "sust(avi)", 5, 0, {}},
        bad_file{"line ends after the parenthesis", "sust(", 1103, "sust(", 5, 0, {}},
        bad_file{"leading blank", " sust(\"avi\")\n", 1107, " sust(\"avi\")", 5, 0, {}},
        bad_file{
            "blank before the parenthesis", "sust (\"avi\")\n", 1107, "sust (\"avi\")", 5, 0, {}},
        bad_file{"upper case", "Sust(\"avi\")\n", 1107, "Sust(\"avi\")", 4, 0, {}},
        bad_file{"unknown class", "nom(\"avi\")\n", 1107, "nom(\"avi\")", 3, 0, {}},
        bad_file{"comment line", "% lexicon\n", 1107, "% lexicon", 9, 0, {}},
        bad_file{"empty line", line1 + "\n\n" + line2 + "\n", 1107, "", 0, 12, {"sust:avi"}},
        bad_file{"empty crlf line", line1 + "\r\n\r\n", 1107, "", 0, 12, {"sust:avi"}},
        bad_file{"lone ctrl-z last line", line1 + "\r\n\x1a", 1107, "\x1a", 1, 12, {"sust:avi"}},
        bad_file{"closing parenthesis for the opening one", "sust)\n", 1108, "sust)", 5, 0, {}},
        bad_file{"comma after the class", "sust,(\"a\")\n", 1108, "sust,(\"a\")", 5, 0, {}},
        bad_file{"bracket after the class", "sust]\n", 1108, "sust]", 5, 0, {}},
        bad_file{"class name alone", "sust\n", 1108, "sust", 5, 0, {}},
        bad_file{"blank before the closing parenthesis",
                 "sust(\"avi\" )\n",
                 1109,
                 "sust(\"avi\" )",
                 11,
                 0,
                 {}},
        bad_file{
            "line ends after the closing quote", "sust(\"avi\"\n", 1109, "sust(\"avi\"", 11, 0, {}},
        bad_file{"unclosed quote", "sust(\"avi\n", 1109, "sust(\"avi", 10, 0, {}},
        bad_file{"escaped last quote", "sust(\"avi\\\")\n", 1109, "sust(\"avi\\\")", 13, 0, {}},
        bad_file{"bad third line",
                 line1 + "\n" + line2 + "\nadj(meu)\nsust(\"abric\")\n",
                 1103,
                 "adj(meu)",
                 4,
                 26,
                 {"sust:avi", "verb:agafa"}},
        bad_file{"bad third line, crlf",
                 line1 + "\r\n" + line2 + "\r\nadj(meu)\r\nsust(\"abric\")\r\n",
                 1103,
                 "adj(meu)",
                 4,
                 26,
                 {"sust:avi", "verb:agafa"}},
        bad_file{"bad last line without lf",
                 line1 + "\nsust(\"x\" y",
                 1109,
                 "sust(\"x\" y",
                 9,
                 12,
                 {"sust:avi"}},
        bad_file{"carriage returns not counted",
                 "sust(\"a\r\r\")\r\nverb(\"b\"\r x)",
                 1109,
                 "verb(\"b\" x)",
                 9,
                 10,
                 {"sust:a"}}),
    case_name<bad_file>);

TEST(LoadFacts, TheInMemoryReaderStopsAtTheSameLine) {
  lexicon lex;
  const std::string text = line1 + "\n" + line2 + "\nadj(meu)\n";
  try {
    load_facts_from_text(lex, text);
    FAIL() << "no error";
  } catch (const load_error& e) {
    EXPECT_EQ(e.number(), 1103);
    EXPECT_EQ(e.where().line, "adj(meu)");
    EXPECT_EQ(e.where().consumed, 4);
    EXPECT_EQ(e.where().file_position, 26u);
  }
  EXPECT_EQ(contents(lex), (std::vector<std::string>{"sust:avi", "verb:agafa"}));
}

TEST(LoadFacts, AppendsToWhatIsThere) {
  temp_folder folder;
  folder.write("analisis.len", line1 + "\r\n" + line2 + "\r\n");
  lexicon lex;
  load_facts(lex, "analisis.len");
  load_facts(lex, "analisis.len");
  EXPECT_EQ(lex.count(word_class::sust, "avi"), 2);
  EXPECT_EQ(lex.count(word_class::verb, "agafa"), 2);
  EXPECT_EQ(lex.total_size(), 4u);
}

// The position travels with the error that a bad line raises: a later
// load's error carries its own, and the reader keeps none of it.
TEST(LoadFacts, EachErrorCarriesItsOwnPosition) {
  temp_folder folder;
  lexicon lex;
  folder.write("analisis.len", line1 + "\nbad\n");
  try {
    load_facts(lex, "analisis.len");
    FAIL() << "no error";
  } catch (const load_error& first) {
    // The file is rewritten and loaded again while the first error is still being handled, so both
    // errors are alive together. The first would show the wrong line if it looked its position up
    // in the file or in shared state.
    folder.write("analisis.len", "Sust(\"x\")\n");
    try {
      load_facts(lex, "analisis.len");
      FAIL() << "no error";
    } catch (const load_error& second) {
      EXPECT_EQ(first.where().line, "bad");
      EXPECT_EQ(first.where().file_position, line1.size() + 1);
      EXPECT_EQ(second.where().line, "Sust(\"x\")");
      EXPECT_EQ(second.where().consumed, 4);
      EXPECT_EQ(second.where().file_position, 0u);
    }
  }
}

TEST(LoadFacts, FileThatCannotBeOpenedIsReported) {
  temp_folder folder;
  lexicon lex;
  EXPECT_EQ(error_of([&] { load_facts(lex, "analisis.len"); }), error_code::cannot_open_file);
  // POSIX systems let a directory be opened for reading and fail only at the read, so a successful
  // open is not enough for the loader to go by.
  ASSERT_EQ(::mkdir("folder.len", 0755), 0);
  EXPECT_EQ(error_of([&] { load_facts(lex, "folder.len"); }), error_code::cannot_open_file);
}

// The same facts written in code page 437 and in UTF-8.
TEST(LoadFacts, Utf8AndCp437FilesLoadAlike) {
  temp_folder folder;
  const std::string utf8 = "sust(\"àvia\")\r\nadj(\"vermellós\")\r\nverb(\"té\")\r\n";
  lexicon from_cp437, from_utf8;
  // Both loads use the same file name, the second overwriting the first. In code page 437 the à is
  // the lone byte 0x85, which is not valid UTF-8, so the two files are told apart by their bytes
  // alone.
  ASSERT_EQ(load_file_text(from_cp437, folder, utf8_to_cp437(utf8)), 0);
  ASSERT_EQ(load_file_text(from_utf8, folder, utf8), 0);
  EXPECT_EQ(contents(from_utf8), contents(from_cp437));
  EXPECT_TRUE(from_utf8.has_word(word_class::sust, "àvia"_cp));
}

// Editors that write UTF-8 may start the file with a byte-order mark: it
// is dropped, and positions do not count it. A file of plain ASCII behind
// the mark is UTF-8 too.
TEST(LoadFacts, Utf8ByteOrderMarkIsDropped) {
  temp_folder folder;
  lexicon lex;
  ASSERT_EQ(load_file_text(lex, folder, "\xEF\xBB\xBFsust(\"avi\")\r\nverb(\"té\")\r\n"), 0);
  EXPECT_EQ(contents(lex), (std::vector<std::string>{"sust:avi", "verb:" + "té"_cp}));
  ASSERT_EQ(load_file_text(lex, folder, "\xEF\xBB\xBFsust(\"x\")\nbad\n"), 1107);
  // The first line has 9 characters and its line feed, which makes 10; counting the three bytes of
  // the mark would give 13.
  EXPECT_EQ(last_where.file_position, 10);
  // The literal is split because "a" is a hexadecimal digit and would be taken into the \xBF
  // escape.
  EXPECT_EQ(decode_text_file("\xEF\xBB\xBF"
                             "ajuda\n"),
            "ajuda\n");
  EXPECT_EQ(decode_text_file("\xEF\xBB\xBF"
                             "àvia"),
            "àvia"_cp);
}

TEST(LoadFacts, Utf8ErrorPositionCountsCharacters) {
  temp_folder folder;
  const std::string utf8 = "sust(\"àvia\")\nadj(\"vermellós\")\nverb( \"té\")\n";
  lexicon lex;
  ASSERT_EQ(load_file_text(lex, folder, utf8), 1103);
  EXPECT_EQ(last_where.line, "verb( \"té\")"_cp);
  EXPECT_EQ(last_where.consumed, 5);
  // Lengths in characters: 12 for the first line and 16 for the second, each plus its line feed,
  // 30 in all. In UTF-8 bytes the lines take 13 and 17, so counting bytes would give 32.
  EXPECT_EQ(last_where.file_position, 12 + 1 + 16 + 1);
  ASSERT_EQ(load_file_text(lex, folder, "sust(\"àvia\" x)\n"), 1109);
  EXPECT_EQ(last_where.consumed, 12);
}

// Files far larger than one read of the loader, so that lines cross the
// ends of its pieces.
class LargeFile : public ::testing::Test {
 protected:
  // Words have 0 to 36 repeated letters and end in their own number, so no two are equal. Every
  // seventh also holds a quote, a backslash and a line feed, which spreads escapes over the text.
  // The size check guarantees that the text runs past the 2 MiB mark used below.
  void SetUp() override {
    for (int i = 0; i < 200000; ++i) {
      const auto c = all_word_classes[static_cast<std::size_t>(i % word_class_count)];
      lex_.add_fact(c,
                    std::string(static_cast<std::size_t>(i % 37), 'a' + static_cast<char>(i % 26)) +
                        (i % 7 == 0 ? "\"\\\n" : "") + std::to_string(i));
    }
    text_ = facts_text(lex_);
    ASSERT_GT(text_.size(), std::size_t{3} << 20);
  }
  temp_folder folder_;
  lexicon lex_;
  std::string text_;
};

TEST_F(LargeFile, LoadsWhatWasSaved) {
  save_facts(lex_, "analisis.len");
  lexicon back;
  load_facts(back, "analisis.len");
  EXPECT_EQ(contents(back), contents(lex_));
}

TEST_F(LargeFile, CarriageReturnsInsideLinesFarIntoTheFileAreDropped) {
  std::string bytes;
  std::size_t line = 0;
  for (std::size_t from = 0; from < text_.size(); ++line) {
    // Each line of the saved text ends in a line feed, and those inside words are escaped, so the
    // search finds the real end each time. Without a final line feed, npos + 1 would wrap to 0 and
    // the loop would not end.
    const std::size_t end = text_.find('\n', from) + 1;
    std::string one = text_.substr(from, end - from);
    if (line % 5000 == 4999) one.insert(2, "\r\r");  // inside the class name
    bytes += one;
    from = end;
  }
  lexicon back;
  ASSERT_EQ(load_file_text(back, folder_, bytes), 0);
  EXPECT_EQ(contents(back), contents(lex_));
}

// Lines whose carriage return is the last byte before a power-of-two
// boundary and whose line feed is the first after it, wherever the reader
// cuts its pieces.
TEST(LoadFacts, LineEndSplitAcrossPiecesOfTheRead) {
  temp_folder folder;
  std::string bytes;
  std::vector<std::string> expected;
  // For the first boundary, 4096, the word has 4096 + 1 - 0 - 10 = 4087 letters. After the 6
  // characters that open the line and the 2 that close the fact, the CR lands at index 4095 and
  // the LF at 4096. The verb line then adds 11 bytes, which the next word's length makes up for.
  for (std::size_t boundary = std::size_t{1} << 12; boundary <= std::size_t{1} << 22;
       boundary *= 2) {
    // sust(" word ") CR LF, with the CR at boundary - 1.
    const std::size_t word_length = boundary + 1 - bytes.size() - 10;
    const std::string word(word_length, static_cast<char>('a' + expected.size() % 26));
    bytes += "sust(\"" + word + "\")\r\n";
    ASSERT_EQ(bytes[boundary - 1], '\r');
    expected.push_back("sust:" + word);
    bytes += "verb(\"x\")\r\n";
    expected.push_back("verb:x");
  }
  lexicon lex;
  ASSERT_EQ(load_file_text(lex, folder, bytes), 0);
  // The bytes alternate sust and verb lines, while contents lists every sust first. The partition
  // has to be stable to keep the order within each class.
  std::vector<std::string> sorted = expected;
  std::stable_partition(sorted.begin(), sorted.end(),
                        [](const std::string& s) { return s.rfind("sust:", 0) == 0; });
  EXPECT_EQ(contents(lex), sorted);
}

TEST_F(LargeFile, BadLineFarIntoTheFileReportsItsPosition) {
  // Break the line that runs across the end of the reader's second piece.
  const std::size_t boundary = std::size_t{2} << 20;
  // Searching back from boundary - 2 keeps start at boundary - 1 or lower. From boundary - 1, a
  // line feed there would put start on the boundary itself, and the broken line would begin in the
  // next piece.
  const std::size_t start = text_.rfind('\n', boundary - 2) + 1;
  ASSERT_LT(start, boundary);
  std::string bytes = text_;
  // Overwriting one letter spoils the class name without moving anything, so offsets taken from
  // text_ still hold in bytes.
  bytes[start] = 'X';
  const std::size_t end = bytes.find('\r', start);
  lexicon back;
  ASSERT_EQ(load_file_text(back, folder_, bytes), 1107);
  const std::string expected_line = bytes.substr(start, end - start);
  EXPECT_EQ(last_where.line, expected_line);
  // Each earlier line ends in CR LF, two bytes that the position counts as one, so the number of
  // lines is what has to be taken off the byte offset.
  std::size_t lines_before = 0;
  for (std::size_t i = 0; i < start; ++i) lines_before += bytes[i] == '\n';
  // Each earlier line counts its characters without the CR, plus one.
  EXPECT_EQ(last_where.file_position, start - lines_before);
  // One fact per earlier line was loaded, and nothing from the bad line or after it.
  EXPECT_EQ(back.total_size(), lines_before);
}

// The rest of the text is plain ASCII, so the encoding cannot be settled from the first piece
// read; the only evidence is in the last line.
TEST_F(LargeFile, FirstMultiByteCharacterLateInTheFileMakesItUtf8) {
  const std::string bytes = text_ + "sust(\"àvia\")\n";
  lexicon back;
  ASSERT_EQ(load_file_text(back, folder_, bytes), 0);
  EXPECT_TRUE(back.has_word(word_class::sust, "àvia"_cp));
}

// The byte 0xFF never occurs in UTF-8, so one at the very end makes the whole file code page 437,
// including the first line. Its à then stays as the two separate characters 0xC3 and 0xA0.
TEST_F(LargeFile, InvalidByteLateInTheFileKeepsItCp437) {
  const std::string bytes = "sust(\"àvia\")\n" + text_ + "sust(\"\xFF\")\n";
  lexicon back;
  ASSERT_EQ(load_file_text(back, folder_, bytes), 0);
  EXPECT_TRUE(back.has_word(word_class::sust, "\xC3\xA0via"));
  EXPECT_TRUE(back.has_word(word_class::sust, "\xFF"));
}

}  // namespace
}  // namespace zv
