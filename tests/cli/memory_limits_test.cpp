// The real program with large lexicons and long import streams, and under
// limits on its memory (RLIMIT_AS, as `ulimit -v` and `prlimit --as` set
// it): a table that grows past 4 MiB at once, a lexicon loaded within a
// limit it fits in, and out of memory reported as an error that leaves
// every file as it was.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/address_space.h"
#include "support/program_process.h"
#include "support/temp_folder.h"

namespace zv::testing {
namespace {

using namespace std::chrono_literals;
using input = process_setup::input;

constexpr std::size_t kib = 1024;

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// "w0000000", "w0000001", ...: distinct, all of one length.
std::string numbered_word(int n) {
  char word[16];
  std::snprintf(word, sizeof word, "w%07d", n);
  return word;
}

// What lt-proc writes for `count` nouns, one a line.
std::string noun_stream(int count) {
  std::string text;
  text.reserve(static_cast<std::size_t>(count) * 30);
  for (int i = 0; i < count; ++i) {
    const std::string w = numbered_word(i);
    text += "^" + w + "/" + w + "<n><m><sg>$\n";
  }
  return text;
}

// A lexicon file of about `bytes` bytes, its words spread over the classes.
std::string large_lexicon(std::size_t bytes) {
  static const char* const classes[] = {"sust",   "verb",   "adj",     "adv", "art",
                                        "prepos", "pronom", "conjunc", "rel", "propio"};
  std::string text;
  text.reserve(bytes + 64);
  for (int i = 0; text.size() < bytes; ++i)
    text += std::string(classes[i % 10]) + "(\"p" + numbered_word(i) + "\")\r\n";
  return text;
}

std::size_t line_count(const std::string& text) {
  std::size_t n = 0;
  for (const char c : text) n += c == '\n';
  return n;
}

const std::string one_line_lexicon = "sust(\"avi\")\r\n";

// A million new nouns take the table of one class from under 1 MB past
// 8 MiB, through the growth from 4 to 8 MiB that once ended the import
// with std::bad_alloc (status 134) and its lock file left behind.
struct import_case {
  const char* name;
  bool shipped_lexicon;  // the lexicon the package ships, else one line
};

void PrintTo(const import_case& c, std::ostream* os) { *os << c.name; }

class million_word_import : public ::testing::TestWithParam<import_case> {};

TEST_P(million_word_import, AddsEveryWord) {
  const import_case& c = GetParam();
  temp_folder folder;
  std::string before = one_line_lexicon;
  if (c.shipped_lexicon) {
    std::ifstream shipped(ZV_SOURCE_DIR "/data/analisis.len", std::ios::binary);
    before.assign(std::istreambuf_iterator<char>(shipped), {});
    ASSERT_GT(before.size(), 20'000u);
  }
  folder.write("analisis.len", before);
  constexpr int words = 1'000'000;
  folder.write("input", noun_stream(words));
  const process_outcome run =
      run_process({{"import-apertium"}, input::file, (folder.path() / "input").string()}, 300s);
  ASSERT_TRUE(run.exited) << "signal " << run.status << ": " << run.err;
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(contains(run.out, "entries added: 1000000\n")) << run.out;
  EXPECT_EQ(names_in(folder.path()),
            (std::set<std::string>{"analisis.bak", "analisis.len", "input"}));
  const std::string after = folder.read("analisis.len");
  EXPECT_EQ(line_count(after), line_count(before) + words);
  // Every noun in order after the shipped nouns, the other classes after.
  const std::size_t first = after.find("sust(\"w0000000\")\r\n");
  ASSERT_NE(first, std::string::npos);
  std::string nouns;
  for (int i = 0; i < words; ++i) nouns += "sust(\"" + numbered_word(i) + "\")\r\n";
  EXPECT_TRUE(after.compare(first, nouns.size(), nouns) == 0);
  EXPECT_TRUE(folder.read("analisis.bak") == before);
}

INSTANTIATE_TEST_SUITE_P(Lexicons, million_word_import,
                         ::testing::Values(import_case{"IntoAOneLineLexicon", false},
                                           import_case{"IntoTheShippedLexicon", true}),
                         [](const auto& p) { return std::string(p.param.name); });

process_setup limited(std::vector<std::string> args, std::size_t limit_kib,
                      input from = input::null_device, std::string path = {}) {
  process_setup setup(std::move(args), from, std::move(path));
  setup.address_space = limit_kib * kib;
  return setup;
}

// A 5 MB lexicon takes 38 MB resident when loaded on every core: within a
// limit of 100,000 KiB it loads on one thread and the sentence is
// analysed.
TEST(MemoryLimit, LargeLexiconLoadsWithinALimitItFits) {
  ZV_SKIP_UNDER_SANITIZERS();
  temp_folder folder;
  folder.write("big.len", large_lexicon(5'200'000) + "art(\"el\")\r\nsust(\"gat\")\r\n");
  const process_outcome run =
      run_process(limited({"analyse", "--lexicon", "big.len", "el gat"}, 100'000));
  ASSERT_TRUE(run.exited) << "signal " << run.status << ": " << run.err;
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(contains(run.out, "gat : substantiu\n")) << run.out;
  EXPECT_EQ(run.err, "");
}

// A lexicon that does not fit the limit: the error, its number and cause,
// on one line, and status 2 as for any file the command cannot use.
TEST(MemoryLimit, LexiconThatDoesNotFitIsAnError) {
  ZV_SKIP_UNDER_SANITIZERS();
  temp_folder folder;
  folder.write("big.len", large_lexicon(40'000'000));
  const process_outcome run =
      run_process(limited({"analyse", "--lexicon", "big.len", "el gat"}, 30'000));
  ASSERT_TRUE(run.exited) << "signal " << run.status << ": " << run.err;
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err,
            "zorvalen: big.len: error 1004: memòria insuficient (address space limited to "
            "30000 KiB, ulimit -v)\n");
  EXPECT_EQ(run.out, "");
}

// An import under limits from far too small to just enough: each run
// either adds every word or reports error 1004 and leaves the lexicon as
// it was, without its lock or a temporary file, wherever the memory ran
// out (reading the stream, loading, adding, saving).
TEST(MemoryLimit, ImportAddsEverythingOrChangesNothing) {
  ZV_SKIP_UNDER_SANITIZERS();
  temp_folder folder;
  constexpr int words = 1'000'000;
  folder.write("input", noun_stream(words));
  const std::string input_path = (folder.path() / "input").string();
  int failed = 0, succeeded = 0;
  for (std::size_t limit = 40'000; limit <= 160'000; limit += 6'000) {
    ::testing::ScopedTrace trace(__FILE__, __LINE__, std::to_string(limit) + " KiB");
    std::filesystem::remove(folder.path() / "analisis.bak");
    folder.write("analisis.len", one_line_lexicon);
    const process_outcome run =
        run_process(limited({"import-apertium"}, limit, input::file, input_path), 120s);
    ASSERT_TRUE(run.exited) << "signal " << run.status << ": " << run.err;
    if (run.status == 0) {
      ++succeeded;
      EXPECT_EQ(line_count(folder.read("analisis.len")), std::size_t{words} + 1);
      EXPECT_EQ(names_in(folder.path()),
                (std::set<std::string>{"analisis.bak", "analisis.len", "input"}));
    } else {
      ++failed;
      EXPECT_EQ(run.status, 2);
      // Out of memory in the load names the lexicon; anywhere else, no file.
      EXPECT_TRUE(std::regex_match(
          run.err, std::regex("zorvalen: (analisis\\.len: )?error 1004: memòria insuficient "
                              "\\(address space limited to " +
                              std::to_string(limit) + " KiB, ulimit -v\\)\n")))
          << run.err;
      EXPECT_TRUE(folder.read("analisis.len") == one_line_lexicon);
      EXPECT_EQ(names_in(folder.path()), (std::set<std::string>{"analisis.len", "input"}));
    }
  }
  // The range holds both outcomes: the limits above are far from its ends.
  EXPECT_GT(failed, 0);
  EXPECT_GT(succeeded, 0);
}

}  // namespace
}  // namespace zv::testing
