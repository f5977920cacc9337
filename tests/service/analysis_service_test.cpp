// The analysis service answers a request with the sentences written to its
// sink and a summary, or with an error as a value: its kind and its facts,
// for a table of bad requests; a bound that is reached is a note with its
// facts, and the lexicon loading gives its errors the same way.
#include "service/analysis_service.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "service/cli_lexicon.h"
#include "support/piece_input.h"
#include "support/temp_folder.h"

namespace zv {
namespace {

namespace fs = std::filesystem;

class collected final : public output_sink {
 public:
  void write(std::string_view bytes) override { text.append(bytes); }
  std::string text;
};

using testing::piece_input;

// The file is loaded on the first call only and the tests share the result. EXPECT is used because
// ASSERT returns without a value and so cannot stand in a lambda that returns a lexicon.
const lexicon& shipped_lexicon() {
  static const lexicon lex = [] {
    lexicon l;
    EXPECT_TRUE(load_lexicon_file(l, std::string(ZV_SOURCE_DIR) + "/data/analisis.len").ok());
    return l;
  }();
  return lex;
}

const std::string example = "el meu avi agafa el seu abric";

TEST(AnalysisService, EachBadRequestGivesItsErrorKindAndFacts) {
  testing::temp_folder folder;
  folder.write("a_file", "");
  // A folder where the first sentence's file should go: it cannot be put
  // in place.
  fs::create_directories(folder.path() / "taken" / "1.txt");
  // The source gives its one sentence and then fails with this cause. The table keeps a pointer to
  // it, so it has to outlive the cases.
  piece_input failing({"el meu avi"}, "Is a directory");
  struct bad_case {
    const char* what;
    analysis_request request;
    error_kind kind;
    std::string subject;
    std::string cause;  // the start of it
  };
  std::vector<bad_case> cases;
  {
    analysis_request r;
    r.sentences = {example, example};
    r.format = output_format::svg;
    cases.push_back({"a picture of two sentences", r, error_kind::svg_takes_one_sentence, "", ""});
  }
  {
    analysis_request r;
    r.sentences = {example};
    // a_file is a regular file, so no folder can be made beneath it and the cause is the system's
    // own text for that.
    r.output_folder = (folder.path() / "a_file" / "out").string();
    cases.push_back({"an output folder under a file", r, error_kind::folder_not_made,
                     r.output_folder, "Not a directory"});
  }
  {
    analysis_request r;
    r.input = &failing;
    cases.push_back(
        {"an input that cannot be read", r, error_kind::input_unreadable, "", "Is a directory"});
  }
  {
    analysis_request r;
    r.sentences = {example};
    r.output_folder = (folder.path() / "taken").string();
    cases.push_back(
        {"an output file that cannot be put in place", r, error_kind::output_not_written, "", ""});
  }
  for (const bad_case& c : cases) {
    SCOPED_TRACE(c.what);
    collected out;
    std::vector<bound_note> notes;
    const auto answer = analyse(c.request, shipped_lexicon(), command_line_bounds, out,
                                [&](const bound_note& n) { notes.push_back(n); });
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error().kind, c.kind);
    // An empty subject in the table means "not compared", not "must be empty": the case of the
    // output file leaves it empty and has its subject checked further down.
    if (!c.subject.empty()) {
      EXPECT_EQ(answer.error().subject, c.subject);
    }
    // A backward search from position 0 can match only at the start, so this is a prefix test; an
    // empty cause in the table matches anything.
    EXPECT_EQ(answer.error().cause.rfind(c.cause, 0), 0u) << answer.error().cause;
    EXPECT_TRUE(notes.empty());
    // The file that could not be put in place is a numbered error about it.
    if (c.kind == error_kind::output_not_written) {
      EXPECT_EQ(answer.error().number, error_code::cannot_rename_file);
      EXPECT_NE(answer.error().subject.find("1.txt"), std::string::npos);
      // The subject lies in a temporary folder, so the expected text is built from the error's own
      // subject and cause and not from a fixed path.
      EXPECT_EQ(analysis_error_text(answer.error()),
                "cannot write " + answer.error().subject + ": " + answer.error().cause);
    }
  }
}

TEST(AnalysisService, AnUnreadableInputStopsAfterTheSentencesBeforeIt) {
  piece_input failing({"el meu avi", "", "agafa el el"}, "Is a directory");
  analysis_request r;
  r.input = &failing;
  r.format = output_format::brackets;
  collected out;
  const auto answer = analyse(r, shipped_lexicon(), command_line_bounds, out, {});
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error().kind, error_kind::input_unreadable);
  // Words of the first and the third sentence are both there: what was read before the failure is
  // still written, and the empty sentence between them does not end the run.
  EXPECT_NE(out.text.find("avi : "), std::string::npos);
  EXPECT_NE(out.text.find("agafa : "), std::string::npos);
}

TEST(AnalysisService, TheSummarySaysWhetherEverySentenceWasRecognised) {
  // A sentence that is not recognised is no error: each run succeeds and only all_recognised turns
  // false. In the second case one good sentence does not make up for the bad one.
  const struct {
    std::vector<std::string> sentences;
    bool recognised;
  } cases[] = {
      {{example}, true},
      {{example, "agafa el el"}, false},
      {{"el gos xyzzy menja"}, false},
  };
  for (const auto& c : cases) {
    analysis_request r;
    r.sentences = c.sentences;
    collected out;
    const auto answer = analyse(r, shipped_lexicon(), command_line_bounds, out, {});
    ASSERT_TRUE(answer.ok());
    EXPECT_EQ(answer->all_recognised, c.recognised) << c.sentences.front();
  }
}

TEST(AnalysisService, ABoundReachedIsANoteWithItsFacts) {
  analysis_bounds tight = command_line_bounds;
  // Only this bound is lowered. Ten cells are too few for the example, so each of the two
  // sentences gives a note while the run as a whole still succeeds.
  tight.drawing_cells = 10;
  analysis_request r;
  r.sentences = {example, example};
  r.format = output_format::json_lines;
  collected out;
  std::vector<bound_note> notes;
  const auto answer =
      analyse(r, shipped_lexicon(), tight, out, [&](const bound_note& n) { notes.push_back(n); });
  ASSERT_TRUE(answer.ok());
  // The loop below indexes two notes, so a wrong count has to end the test first.
  ASSERT_EQ(notes.size(), 2u);
  for (long k = 1; k <= 2; ++k) {
    const bound_note& n = notes[static_cast<std::size_t>(k - 1)];
    EXPECT_EQ(n.sentence, k);
    EXPECT_FALSE(n.drawn);
    EXPECT_EQ(n.why.bound, bound_reached::which::drawing_cells);
    EXPECT_EQ(n.why.cells, 10u);
    EXPECT_EQ(note_text(n),
              "sentence " + std::to_string(k) + ": not drawn: its drawing would pass 10 cells");
  }
}

TEST(AnalysisService, BoundTextsNameTheirBounds) {
  using which = bound_reached::which;
  // Each row fills in a cell count or a time, whichever its bound is about. A limit of whole
  // seconds is told in s, while 1500 ms stays in ms and is not rounded.
  const struct {
    bound_reached bound;
    const char* text;
  } cases[] = {
      {{which::run_time, 0, std::chrono::seconds(5)}, "the analysis took more than 5 s"},
      {{which::sentence_time, 0, std::chrono::milliseconds(1500)}, "it took more than 1500 ms"},
      {{which::run_cells, 4194304, {}},
       "the drawings of all the sentences would pass 4194304 cells"},
      {{which::sentence_cells, 77, {}}, "the drawings of one sentence would pass 77 cells"},
      {{which::drawing_cells, 3, {}}, "its drawing would pass 3 cells"},
  };
  for (const auto& c : cases) EXPECT_EQ(bound_text(c.bound), c.text);
  // cases[1] is the sentence_time row, so moving the rows of the table changes what these two
  // checks compare. One reading takes the singular, seven the plural.
  EXPECT_EQ(note_text({4, true, 1, cases[1].bound}),
            "sentence 4: stopped after 1 reading: it took more than 1500 ms");
  EXPECT_EQ(note_text({4, true, 7, cases[1].bound}),
            "sentence 4: stopped after 7 readings: it took more than 1500 ms");
}

TEST(AnalysisService, FormatsByNameAndTheErrorOfAnyOther) {
  for (const std::string_view name : format_names) EXPECT_TRUE(format_named(name).ok()) << name;
  // Names match exactly: another case, a leading space, nothing at all and the name of another
  // option are each refused, and the error keeps the name as it was given.
  for (const char* name : {"pdf", "", "JSON", " json", "--all"}) {
    const auto f = format_named(name);
    ASSERT_FALSE(f.ok());
    EXPECT_EQ(f.error().kind, error_kind::bad_format);
    EXPECT_EQ(f.error().subject, name);
  }
  error e{error_kind::bad_format};
  e.subject = "pdf";
  EXPECT_EQ(
      analysis_error_text(e),
      "--format: pdf not in {text,brackets,json,svg,qtree,forest} (see zorvalen analyse --help)");
}

TEST(LexiconLoading, ErrorsAreValuesWithTheirFacts) {
  testing::temp_folder folder;
  folder.write("bad.len", "sust(\"avi\")\nel meu avi\n");
  const std::string missing = (folder.path() / "none.len").string();
  const std::string bad = (folder.path() / "bad.len").string();
  struct load_case {
    std::string path;
    error_kind kind;
    int number;
    std::string report;
  };
  // The first two share a kind and a number; only the cause tells a missing file from a folder. In
  // the third, position 12 is where the bad line starts: sust("avi") is 11 characters and its line
  // end one more. The 10 characters read are the whole of "el meu avi".
  const load_case cases[] = {
      {missing, error_kind::file, error_code::cannot_open_file,
       "zorvalen: " + missing + ": error 1002: no puc obrir l'arxiu (No such file or directory)\n"},
      {folder.path().string(), error_kind::file, error_code::cannot_open_file,
       "zorvalen: " + folder.path().string() +
           ": error 1002: no puc obrir l'arxiu (is a folder, not a file)\n"},
      {bad, error_kind::lexicon_line, 1107,
       "zorvalen: " + bad +
           ": lexicon not loaded: error 1107 in a line of the file\n  line: el meu avi\n"
           "  characters read: 10\n  position in the file: 12\n"},
  };
  for (const load_case& c : cases) {
    SCOPED_TRACE(c.path);
    lexicon lex;
    const attempt loaded = load_lexicon_file(lex, c.path);
    ASSERT_FALSE(loaded.ok());
    EXPECT_EQ(loaded.error().kind, c.kind);
    EXPECT_EQ(loaded.error().number, c.number);
    EXPECT_EQ(loaded.error().file, c.path);
    std::ostringstream err;
    write_file_error(err, loaded.error());
    EXPECT_EQ(err.str(), c.report);
  }
}

TEST(FileErrors, TheCauseIsWhatTheErrorSaysBeyondTheFileNamed) {
  const runtime_error about_it(error_code::cannot_write_file, "a.len", "No space left on device");
  const runtime_error about_another(error_code::cannot_rename_file, "a.tmp -> a.len", "Busy");
  const runtime_error about_nothing(error_code::file_too_long, "a.len");
  const runtime_error bare(error_code::cannot_write_file, "error 1028");
  // The report is made for a.len each time. An error about that file adds only its cause; one
  // about another name puts that name before the cause; without a cause the name alone goes in the
  // brackets; and a text that is just the number adds nothing. The rows hold references, so the
  // errors above must outlive them.
  const struct {
    const runtime_error& e;
    std::string report;
  } cases[] = {
      {about_it,
       "zorvalen: a.len: error 1028: no puc escriure l'arxiu (No space left on device)\n"},
      {about_another,
       "zorvalen: a.len: error 1073: no puc canviar el nom de l'arxiu (a.tmp -> a.len: Busy)\n"},
      {about_nothing, "zorvalen: a.len: error 1026: arxiu massa llarg (a.len)\n"},
      {bare, "zorvalen: a.len: error 1028: no puc escriure l'arxiu\n"},
  };
  for (const auto& c : cases) {
    // The exception is made into an error value and that value back into text; equality with
    // what() shows that neither subject nor cause is lost on the way.
    EXPECT_EQ(std::string(c.e.what()), subject_and_cause(error_of(error_kind::file, c.e)));
    std::ostringstream err;
    report_file_error(err, "a.len", c.e);
    EXPECT_EQ(err.str(), c.report);
  }
}

}  // namespace
}  // namespace zv
