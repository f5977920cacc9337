// The work of `zorvalen analyse --all N` on sentences with very many
// readings: each reading is written as it is drawn and dropped, so memory
// holds one drawing whatever N is; the cells drawn and the time taken for
// one sentence, and for a whole run, are bounded, and a run that reaches a
// bound says so and gives exactly what --all with the readings it printed
// gives.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>

#include "cli/analyse_cli.h"
#include "lexicon/lexicon_file.h"
#include "support/letter_sentences.h"
#include "support/program_process.h"
#include "support/temp_folder.h"

namespace zv {
namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;

using testing::every_class_lexicon;
using testing::letters;

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// 700 letters: each reading's whole drawing is some 2,800 rows of 4,900
// columns (14 million cells, 27 MB), so ten of them kept until the end
// need far more than the 200 MB that the program may have here; one at a
// time, they fit.
TEST(AnalyseBounds, TenLargeReadingsAreWrittenOneAtATimeWithinBoundedMemory) {
  testing::temp_folder folder;
  folder.write("analisis.len", every_class_lexicon());
  folder.write("sentence", letters(700) + "\n");
  struct format_case {
    const char* format;
    std::size_t (*readings)(const std::string& out);
  };
  const format_case cases[] = {
      {"text", [](const std::string& out) { return count_of(out, "\nreading "); }},
      {"json",
       [](const std::string& out) {
         const json object = json::parse(out, nullptr, false);
         return object.is_discarded() ? std::size_t{0} : object["readings"].size();
       }},
      // A whole picture, with the colon of each of the ten headings (the
      // drawings hold none).
      {"svg",
       [](const std::string& out) {
         return out.starts_with("<svg ") && out.ends_with("</svg>\n") ? count_of(out, ">:</text>")
                                                                      : std::size_t{0};
       }},
  };
  for (const format_case& c : cases) {
    SCOPED_TRACE(c.format);
    testing::process_setup setup{{"analyse", "--format", c.format, "--all", "10"},
                                 testing::process_setup::input::file,
                                 (folder.path() / "sentence").string()};
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    setup.address_space = std::size_t{200} << 20;  // the sanitizers reserve far more
#endif
    const testing::process_outcome run = testing::run_process(setup, 300s);
    ASSERT_FALSE(run.timed_out);
    EXPECT_TRUE(run.exited) << "signal " << run.status;
    EXPECT_EQ(run.status, 0) << run.err.substr(0, 300);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(c.readings(run.out), 10u);
  }
}

struct run_result {
  int status = 0;
  std::string out, err;
};

class BoundedRun : public ::testing::Test {
 protected:
  void SetUp() override { load_facts_from_text(lex_, every_class_lexicon()); }

  run_result analyse(std::vector<std::string> args, const analysis_bounds& bounds) {
    std::istringstream in;
    std::ostringstream out, err;
    cli_io io{in, out, err, false};
    run_result r;
    r.status = analyse_command_line(args, io, lex_, bounds);
    r.out = out.str();
    r.err = err.str();
    return r;
  }

  lexicon lex_;
};

// No bound but the one under test.
analysis_bounds unbounded() {
  return {UINT64_MAX, UINT64_MAX, UINT64_MAX, std::chrono::milliseconds::max(),
          std::chrono::milliseconds::max()};
}

// Six letters have 35 readings of a few hundred cells each.
const std::string six = letters(6);

// The K of "stopped after K readings", or 0.
std::size_t readings_printed(const std::string& err) {
  std::smatch m;
  if (!std::regex_search(err, m, std::regex("stopped after (\\d+) reading"))) return 0;
  return std::stoul(m[1]);
}

TEST_F(BoundedRun, AStoppedSentenceGivesWhatAllWithTheReadingsPrintedGives) {
  struct bound_case {
    const char* what;
    analysis_bounds bounds;
    std::string why;
  };
  analysis_bounds sentence = unbounded();
  sentence.sentence_cells = 4000;
  analysis_bounds run = unbounded();
  run.run_cells = 4000;
  analysis_bounds time = unbounded();
  time.sentence_time = 0ms;
  analysis_bounds run_time = unbounded();
  run_time.run_time = 0ms;
  const bound_case cases[] = {
      {"the cells of a sentence", sentence, "the drawings of one sentence would pass 4000 cells"},
      {"the cells of the run", run, "the drawings of all the sentences would pass 4000 cells"},
      {"the time of a sentence", time, "it took more than 0 ms"},
      {"the time of the run", run_time, "the analysis took more than 0 ms"},
  };
  const run_result all = analyse({"--all", "1000", "--format", "brackets", six}, unbounded());
  ASSERT_EQ(all.err, "");
  ASSERT_EQ(count_of(all.out, "\nreading "), 35u);
  for (const bound_case& c : cases) {
    for (const char* format : {"text", "brackets", "json", "svg"}) {
      SCOPED_TRACE(std::string(c.what) + ", " + format);
      const run_result r = analyse({"--all", "1000", "--format", format, six}, c.bounds);
      EXPECT_EQ(r.status, 0);
      const std::size_t k = readings_printed(r.err);
      ASSERT_GE(k, 1u) << r.err;
      ASSERT_LT(k, 35u);
      EXPECT_EQ(r.err, "zorvalen analyse: sentence 1: stopped after " + std::to_string(k) +
                           (k == 1 ? " reading: " : " readings: ") + c.why + "\n");
      EXPECT_EQ(r.out,
                analyse({"--all", std::to_string(k), "--format", format, six}, unbounded()).out);
    }
  }
}

TEST_F(BoundedRun, AFirstDrawingBeyondTheBoundIsNotDrawnButItsSentenceIsListed) {
  analysis_bounds small = unbounded();
  small.drawing_cells = 100;
  const run_result whole = analyse({"--format", "text", six}, unbounded());
  const std::string listing = whole.out.substr(0, whole.out.find("\n\n") + 1);
  const std::string why =
      "zorvalen analyse: sentence 1: not drawn: its drawing would pass 100 cells\n";
  const run_result text = analyse({"--format", "text", six}, small);
  EXPECT_EQ(text.status, 0);
  EXPECT_EQ(text.out, listing);
  EXPECT_EQ(text.err, why);
  // In json the tree and its parse, without rows or readings.
  const run_result j = analyse({"--format", "json", "--all", "3", six}, small);
  EXPECT_EQ(j.err, why);
  const json object = json::parse(j.out, nullptr, false);
  ASSERT_FALSE(object.is_discarded()) << j.out;
  const json full = json::parse(analyse({"--format", "json", six}, unbounded()).out);
  EXPECT_EQ(object["recognised"], true);
  EXPECT_EQ(object["parse"], full["parse"]);
  EXPECT_EQ(object["tree"], full["tree"]);
  EXPECT_TRUE(object["rows"].is_null());
  EXPECT_EQ(object["readings"], json::array());
  // Brackets need only the window's 23 x 78 cells.
  EXPECT_EQ(analyse({"--format", "brackets", six}, small).err, why);
  small.drawing_cells = 23 * 78;
  EXPECT_EQ(analyse({"--format", "brackets", six}, small).err, "");
}

TEST_F(BoundedRun, TheRunEndsAtItsOwnBound) {
  analysis_bounds run = unbounded();
  run.run_cells = 2000;
  // The first sentence's drawing (the window's 1,794 cells) fits, the
  // second's passes what is left, and the third is not analysed.
  const run_result r = analyse({"--format", "brackets", six, six, six}, run);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "zorvalen analyse: sentence 2: not drawn: the drawings of all the sentences would pass "
            "2000 cells\n");
  const run_result one = analyse({"--format", "brackets", six}, unbounded());
  const std::string listing = one.out.substr(0, one.out.find("[S"));
  EXPECT_EQ(r.out, one.out + "\n" + listing);
}

// A picture of many readings that are not kept for its two passes is drawn
// again for each: the same picture.
TEST_F(BoundedRun, APictureDrawnAgainForEachPassIsTheSame) {
  analysis_bounds kept_none = unbounded();
  kept_none.picture_kept_cells = 0;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--format", "svg", "--all", "20", six},
        std::vector<std::string>{"--format", "svg", "--all", "5", "--screen", six},
        std::vector<std::string>{"--format", "svg", letters(12)}}) {
    const run_result kept = analyse(args, unbounded());
    ASSERT_EQ(kept.status, 0);
    EXPECT_EQ(analyse(args, kept_none).out, kept.out);
  }
}

TEST_F(BoundedRun, TheCommandLinesBoundsLeaveOrdinaryWorkAlone) {
  const run_result r =
      analyse({"--format", "json", "--all", "1000", letters(8)}, command_line_bounds);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(json::parse(r.out)["readings"].size(), 73u);
}

}  // namespace
}  // namespace zv
