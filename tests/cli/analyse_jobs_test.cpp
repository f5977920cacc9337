// The real program with --jobs: its output, notes and exit status are those
// of one job, whatever the format; a count that is no count is refused.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "support/program_process.h"
#include "support/temp_folder.h"

namespace zv::testing {
namespace {

using namespace std::chrono_literals;
using input = process_setup::input;

// Letters in many classes, and a line now and then that names no word.
std::string jobs_lexicon() {
  std::string text;
  const char* const classes[] = {"sust", "adj", "art", "verb", "rel", "prepos", "pronom"};
  // The character code plus the class index leaves out one class in three, so a letter belongs to
  // four or five classes. With ASCII codes 'a' is 97, so c = 2 and c = 5 give 99 and 102 and are
  // skipped: a is neither art nor prepos.
  for (char letter = 'a'; letter <= 'h'; ++letter)
    for (int c = 0; c < 7; ++c)
      if ((letter + c) % 3 != 0) text += std::string(classes[c]) + "(\"" + letter + "\")\r\n";
  return text;
}

std::string random_input(std::size_t lines) {
  // The fixed seed gives the same text on each run, so a difference can be repeated. One more or
  // one fewer call of random() changes all that follows it.
  std::mt19937 random(99);
  std::string text;
  for (std::size_t i = 0; i < lines; ++i) {
    const std::size_t words = 1 + random() % 6;
    for (std::size_t w = 0; w < words; ++w) {
      text += w > 0 ? (random() % 15 == 0 ? ". " : " ") : "";
      // The lexicon holds just the letters a to h, so "zz" is an unknown word.
      text += random() % 25 == 0 ? "zz" : std::string(1, static_cast<char>('a' + random() % 8));
    }
    text += random() % 10 == 0 ? "\r\n" : "\n";
  }
  return text;
}

TEST(AnalyseJobs, GiveWhatOneJobGivesThroughTheProgram) {
  temp_folder folder;
  folder.write("words.len", jobs_lexicon());
  folder.write("input", random_input(60));
  const std::string in = (folder.path() / "input").string();
  // A set needs at least two strings, since the trace below reads options[1]. The bare --all
  // stands last, so --jobs or nothing follows it, not a number it could take as its count.
  const std::vector<std::vector<std::string>> option_sets = {
      {"--format", "text"},
      {"--format", "json", "--all", "3"},
      {"--format", "brackets", "--text"},
      {"--screen", "--all"},
  };
  for (const auto& options : option_sets) {
    std::vector<std::string> args = {"analyse", "--lexicon", "words.len"};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<std::string> one = args;
    one.insert(one.end(), {"--jobs", "1"});
    const process_outcome expected = run_process({one, input::file, in}, 60s);
    // Without a normal exit there is no result to compare the other runs with, so the test stops
    // here.
    ASSERT_TRUE(expected.exited) << options[0];
    for (const char* jobs : {"3", "8", ""}) {
      std::vector<std::string> many = args;
      if (*jobs != '\0') many.insert(many.end(), {"--jobs", jobs});  // else the default
      const process_outcome got = run_process({many, input::file, in}, 60s);
      SCOPED_TRACE(options[0] + " " + options[1] + ", jobs " + jobs);
      EXPECT_TRUE(got.exited);
      EXPECT_EQ(got.status, expected.status);
      EXPECT_EQ(got.out, expected.out);
      EXPECT_EQ(got.err, expected.err);
    }
  }
}

TEST(AnalyseJobs, ACountThatIsNoCountIsRefused) {
  for (const char* bad : {"0", "x", "-2", "1025"}) {
    const process_outcome got =
        run_process({{"analyse", "--jobs", bad, "a"}, input::null_device}, 20s);
    EXPECT_TRUE(got.exited) << bad;
    // Status 2 with empty output shows that the sentence "a" was not analysed before the count was
    // refused.
    EXPECT_EQ(got.status, 2) << bad;
    EXPECT_NE(got.err.find("--jobs"), std::string::npos) << got.err;
    EXPECT_EQ(got.out, "") << bad;
  }
}

}  // namespace
}  // namespace zv::testing
