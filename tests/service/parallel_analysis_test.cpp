// Sentences analysed side by side by several jobs come out as one job gives
// them: the same bytes in the same order, the same notes between them, the
// same summary or error, on random sentences over small random lexicons in
// every format; and no more sentences are read ahead than the jobs' window,
// however long the input.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "analysis/builtin_grammars.h"
#include "service/analysis_service.h"
#include "support/analysis_fixtures.h"
#include "support/letter_sentences.h"
#include "support/piece_input.h"
#include "support/temp_folder.h"

namespace zv {
namespace {

namespace fs = std::filesystem;

// What a run gave: the output with the notes where they came, so that their
// order against the output is compared too.
struct run_trace {
  std::string events;
  std::string ending;
};

class traced_sink final : public output_sink {
 public:
  explicit traced_sink(std::string& events) : events_(events) {}
  void write(std::string_view bytes) override { events_.append(bytes); }

 private:
  std::string& events_;
};

using testing::piece_input;
const std::string read_failure = "Input/output error";

const char* const class_names[] = {"sust",   "adj",    "art",     "verb", "rel",
                                   "prepos", "pronom", "conjunc", "adv",  "propio"};

// Twelve words, each in one to three random classes.
std::vector<std::pair<std::string, std::string>> random_entries(std::mt19937& random) {
  std::vector<std::pair<std::string, std::string>> entries;
  for (int w = 0; w < 12; ++w) {
    std::string classes;
    const int count = 2 + static_cast<int>(random() % 4);
    for (int c = 0; c < count; ++c)
      classes += std::string(c > 0 ? " " : "") + class_names[random() % std::size(class_names)];
    entries.emplace_back(std::string(1, static_cast<char>('a' + w)) + "o", classes);
  }
  return entries;
}

// Lines of one to seven words of the lexicon, now and then an unknown word,
// a capital, a full stop inside, or an empty line.
std::vector<std::string> random_lines(std::mt19937& random, std::size_t count) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < count; ++i) {
    std::string line;
    if (random() % 13 == 0) {
      lines.push_back(line);
      continue;
    }
    const std::size_t words = 1 + random() % 7;
    for (std::size_t w = 0; w < words; ++w) {
      if (w > 0) line += random() % 20 == 0 ? ". " : " ";
      std::string word =
          random() % 30 == 0 ? "zz" : std::string(1, static_cast<char>('a' + random() % 12)) + "o";
      if (w == 0 && random() % 5 == 0) word[0] = static_cast<char>(word[0] - 'a' + 'A');
      line += word;
    }
    lines.push_back(line);
  }
  return lines;
}

run_trace run_with(analysis_request request, unsigned jobs, const lexicon& lex,
                   const analysis_bounds& bounds) {
  run_trace trace;
  traced_sink out(trace.events);
  const note_sink notes = [&trace](const bound_note& note) {
    trace.events += "<note " + note_text(note) + ">";
  };
  request.jobs = jobs;
  const result<analysis_summary> got = analyse(request, lex, bounds, out, notes);
  trace.ending = got ? (got->all_recognised ? "all recognised" : "some not recognised")
                     : "error " + analysis_error_text(got.error());
  return trace;
}

struct request_case {
  const char* what;
  output_format format;
  bool screen = false;
  std::optional<std::size_t> all;
  bool running_text = false;
  bool colour = false;
  const char* grammar = nullptr;
};

const request_case request_cases[] = {
    {"text", output_format::text, false, std::nullopt},
    {"brackets", output_format::brackets, false, std::nullopt},
    {"json", output_format::json_lines, false, std::nullopt},
    {"text --all", output_format::text, false, 5},
    {"json --all --screen", output_format::json_lines, true, 3},
    {"text --screen in colour", output_format::text, true, std::nullopt, false, true},
    {"running text", output_format::text, false, std::nullopt, true},
    {"running text, json --all", output_format::json_lines, false, 4, true},
    {"catala, brackets --all", output_format::brackets, false, 3, false, false, "catala"},
};

// Every letter in every class, and sentences of letters: the longer ones
// have more readings than the bounds let through.
lexicon every_class_letters() {
  std::vector<std::pair<std::string, std::string>> entries;
  for (char letter = 'a'; letter <= 'z'; ++letter)
    entries.emplace_back(std::string(1, letter),
                         "sust propio pronom rel art adj adv conjunc prepos verb");
  return testing::make_lexicon(entries);
}

std::vector<std::string> letter_lines(std::mt19937& random, std::size_t count) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < count; ++i) lines.push_back(testing::letters(1 + random() % 9));
  return lines;
}

// A drawing bound that the longer sentences reach, and their later
// readings with it.
analysis_bounds tight_bounds() {
  analysis_bounds b = command_line_bounds;
  b.sentence_cells = 3000;
  b.drawing_cells = 1200;
  return b;
}

TEST(ParallelAnalysis, GivesWhatOneJobGivesOnRandomInput) {
  std::mt19937 random(20261226);
  int notes_seen = 0, readings_seen = 0;
  for (int round = 0; round < 2; ++round) {
    // The second round: sentences of letters, which reach the tight bounds.
    const bool letters = round == 1;
    const analysis_bounds bounds = letters ? tight_bounds() : command_line_bounds;
    const lexicon lex =
        letters ? every_class_letters() : testing::make_lexicon(random_entries(random));
    const std::vector<std::string> lines =
        letters ? letter_lines(random, 16) : random_lines(random, 30);
    for (const request_case& c : request_cases) {
      {
        {
          // Every other case with an input that fails after its lines.
          const bool fails = (&c - request_cases + round) % 2 == 1;
          analysis_request r;
          r.format = c.format;
          r.screen = c.screen;
          r.all = c.all;
          r.running_text = c.running_text;
          r.colour = c.colour;
          if (c.grammar != nullptr) r.chosen_grammar = builtin_grammar(c.grammar);
          piece_input one(lines, fails ? read_failure : "");
          r.input = &one;
          const run_trace expected = run_with(r, 1, lex, bounds);
          notes_seen += expected.events.find("<note ") != std::string::npos;
          readings_seen += expected.events.find("reading 1") != std::string::npos ||
                           expected.events.find("\"recognised\"") != std::string::npos;
          for (const unsigned jobs : {2u, 3u, 8u}) {
            piece_input many(lines, fails ? read_failure : "");
            r.input = &many;
            const run_trace got = run_with(r, jobs, lex, bounds);
            SCOPED_TRACE(std::string(c.what) + ", round " + std::to_string(round) + ", " +
                         std::to_string(jobs) + " jobs" + (fails ? ", failing input" : ""));
            EXPECT_EQ(got.ending, expected.ending);
            EXPECT_EQ(got.events, expected.events);
          }
        }
      }
    }
  }
  // The inputs are not all refused, and some reach a bound.
  EXPECT_GT(notes_seen, 0);
  EXPECT_GT(readings_seen, 0);
}

TEST(ParallelAnalysis, SentencesAsArgumentsAndABoundThatIsReached) {
  std::mt19937 random(7);
  const lexicon lex = every_class_letters();
  analysis_request r;
  r.sentences = letter_lines(random, 30);
  r.all = 20;
  const run_trace expected = run_with(r, 1, lex, tight_bounds());
  ASSERT_NE(expected.events.find("<note "), std::string::npos) << expected.events;
  for (const unsigned jobs : {2u, 3u, 8u})
    EXPECT_EQ(run_with(r, jobs, lex, tight_bounds()).events, expected.events) << jobs;
}

// With a bound on the whole run, what a sentence may draw depends on what
// those before it drew: the jobs give way to one, and the output stays the
// same where the run's bound stops it.
TEST(ParallelAnalysis, ARunBoundIsKeptAsOneJobKeepsIt) {
  std::mt19937 random(11);
  const lexicon lex = every_class_letters();
  analysis_request r;
  r.sentences = letter_lines(random, 30);
  r.all = 4;
  analysis_bounds bounds = command_line_bounds;
  bounds.run_cells = 20000;
  const run_trace expected = run_with(r, 1, lex, bounds);
  ASSERT_NE(expected.events.find("all the sentences would pass"), std::string::npos);
  EXPECT_EQ(run_with(r, 4, lex, bounds).events, expected.events);
}

std::string contents_of(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::map<std::string, std::string> files_in(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder))
    files[entry.path().filename().string()] = contents_of(entry.path());
  return files;
}

TEST(ParallelAnalysis, OutputFolderHoldsTheSameFiles) {
  std::mt19937 random(3);
  const lexicon lex = testing::make_lexicon(random_entries(random));
  const std::vector<std::string> lines = random_lines(random, 30);
  testing::temp_folder folder;
  for (const output_format format : {output_format::svg, output_format::json_lines}) {
    std::map<std::string, std::string> expected;
    for (const unsigned jobs : {1u, 3u}) {
      const fs::path where = folder.path() / ("out" + std::to_string(jobs));
      analysis_request r;
      r.format = format;
      r.all = 2;
      r.output_folder = where.string();
      piece_input in(lines);
      r.input = &in;
      const run_trace got = run_with(r, jobs, lex, tight_bounds());
      EXPECT_EQ(got.ending, "some not recognised");
      if (jobs == 1) {
        expected = files_in(where);
        EXPECT_FALSE(expected.empty());
      } else {
        EXPECT_EQ(files_in(where), expected);
      }
      fs::remove_all(where);
    }
  }
}

// With one job the files of an output folder are written while the job
// analyses the sentences after them: each file holds that sentence's line
// of the one-job run on standard output, the notes come in the same order,
// and an input that fails after some sentences leaves their files and the
// same error.
TEST(ParallelAnalysis, OneJobWritesTheFilesOfStandardOutputWhileItAnalyses) {
  std::mt19937 random(5);
  const lexicon lex = testing::make_lexicon(random_entries(random));
  const std::vector<std::string> lines = random_lines(random, 40);
  testing::temp_folder folder;
  const auto notes_of = [](const std::string& events) {
    std::vector<std::string> notes;
    for (std::size_t at = events.find("<note "); at != std::string::npos;
         at = events.find("<note ", at + 1))
      notes.push_back(events.substr(at, events.find('>', at) - at));
    return notes;
  };
  for (const bool fails : {false, true}) {
    SCOPED_TRACE(fails ? "the input fails at its end" : "the whole input");
    analysis_request r;
    r.format = output_format::json_lines;
    r.all = 3;
    piece_input printed_in(lines, fails ? read_failure : "");
    r.input = &printed_in;
    const run_trace printed = run_with(r, 1, lex, tight_bounds());
    const fs::path where = folder.path() / (fails ? "failing" : "whole");
    r.output_folder = where.string();
    piece_input filed_in(lines, fails ? read_failure : "");
    r.input = &filed_in;
    const run_trace filed = run_with(r, 1, lex, tight_bounds());
    EXPECT_EQ(filed.ending, printed.ending);
    EXPECT_EQ(notes_of(filed.events), notes_of(printed.events));
    EXPECT_FALSE(notes_of(printed.events).empty());
    const std::string& output = printed.events;
    std::map<std::string, std::string> expected;
    std::size_t number = 0, from = 0;
    for (std::size_t end; (end = output.find('\n', from)) != std::string::npos; from = end + 1) {
      std::string line = output.substr(from, end + 1 - from);
      // The notes stand between the lines.
      for (std::size_t at; (at = line.find("<note ")) != std::string::npos;)
        line.erase(at, line.find('>', at) + 1 - at);
      expected[std::to_string(++number) + ".json"] = line;
    }
    EXPECT_GT(number, 20u);
    EXPECT_EQ(files_in(where), expected);
  }
}

// An input of many sentences counts what was read; the output counts the
// sentences printed (json: one line each). At no time are more sentences read
// and not printed than the jobs' window, and the first are printed before
// the input is read to its end.
class counted_input final : public input_source {
 public:
  explicit counted_input(std::size_t lines) : lines_(lines) {}
  result<bool> next(std::string& raw, bool& cut) override {
    cut = false;
    if (read_ == lines_) return false;
    raw = read_ % 2 == 0 ? "ao bo co" : "do eo";
    ++read_;
    return true;
  }
  std::size_t read() const { return read_; }

 private:
  std::size_t lines_;
  std::atomic<std::size_t> read_{0};
};

class counting_sink final : public output_sink {
 public:
  explicit counting_sink(const counted_input& in) : in_(in) {}
  void write(std::string_view bytes) override {
    printed_ += static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
    most_ahead_ = std::max(most_ahead_, in_.read() - std::min(in_.read(), printed_));
  }
  std::size_t most_ahead() const { return most_ahead_; }

 private:
  const counted_input& in_;
  std::size_t printed_ = 0, most_ahead_ = 0;
};

TEST(ParallelAnalysis, ReadsNoFurtherAheadThanItsWindow) {
  const lexicon lex = testing::make_lexicon(
      {{"ao", "art"}, {"bo", "sust"}, {"co", "verb"}, {"do", "sust"}, {"eo", "verb"}});
  for (const unsigned jobs : {2u, 5u}) {
    counted_input in(1000);
    analysis_request r;
    r.input = &in;
    r.format = output_format::json_lines;
    r.jobs = jobs;
    counting_sink out(in);
    const result<analysis_summary> got =
        analyse(r, lex, command_line_bounds, out, [](const bound_note&) {});
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(in.read(), 1000u);
    // The window, and the sentence being read when the oldest is printed.
    EXPECT_LE(out.most_ahead(), sentences_in_flight(jobs) + 1) << jobs;
  }
}

}  // namespace
}  // namespace zv
