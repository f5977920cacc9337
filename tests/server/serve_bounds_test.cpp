// The analysis of `zorvalen serve` within its own bounds, over real HTTP
// on 127.0.0.1: a request whose drawings or answer would be large is
// answered 422 with what stopped it, at once and without the memory it
// would have taken; what stays within the bounds is what the command line
// prints.
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/analyse_cli.h"
#include "support/letter_sentences.h"
#include "support/served_program.h"
#include "support/temp_folder.h"

namespace zv {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

using testing::every_class_lexicon;
using testing::letters;

// Runs the real program on a lexicon made for these tests and keeps one HTTP client to it. The
// command line reads the same lexicon file, which is what makes the two outputs comparable.
class served_letters {
 public:
  // The order matters: the data files must be in the folder before the program starts, and the
  // client needs the port that the running program reports. The lexicon's stream is a temporary,
  // so it is closed, and its contents written, by the end of its statement.
  served_letters() {
    std::ofstream(folder_.path() / "analisis.len", std::ios::binary) << every_class_lexicon();
    for (const char* name : {"analisis.hlp", "analisis.tut"})
      fs::copy_file(fs::path(ZV_SOURCE_DIR) / "data" / name, folder_.path() / name);
    program_ = std::make_unique<testing::served_program>(
        ZV_BINARY, folder_.path(),
        std::vector<std::string>{"--lexicon", "analisis.len", "--folder",
                                 (folder_.path() / "sessions").string()});
    client_ = std::make_unique<httplib::Client>("127.0.0.1", program_->port());
    client_->set_read_timeout(60, 0);
    client_->set_connection_timeout(5, 0);
  }
  // The client goes first, so that its connection is closed before the program is told to stop; an
  // exit status other than 0 fails the test that used it.
  ~served_letters() {
    client_.reset();
    EXPECT_EQ(program_->stop(), std::optional<int>(0));
  }
  served_letters(const served_letters&) = delete;
  served_letters& operator=(const served_letters&) = delete;

  httplib::Result post(const json& request) {
    return client_->Post("/api/analyse", request.dump(), "application/json");
  }
  httplib::Client& http() { return *client_; }

  // What `zorvalen analyse --lexicon analisis.len ARGS` prints.
  std::string command_line(std::vector<std::string> args) const {
    // The lexicon goes in front of the caller's arguments, since these may end with "--" and a
    // sentence, after which no option would be read.
    args.insert(args.begin(), {"--lexicon", (folder_.path() / "analisis.len").string()});
    std::istringstream in;
    std::ostringstream out, err;
    cli_io io{in, out, err, false};
    analyse_command_line(args, io);
    EXPECT_EQ(err.str(), "");
    return out.str();
  }

 private:
  // Members are destroyed in reverse order, so the folder is declared first to outlive the program
  // that works in it.
  testing::temp_folder folder_;
  std::unique_ptr<testing::served_program> program_;
  std::unique_ptr<httplib::Client> client_;
};

TEST(ServeBounds, ALargeAnalysisIsAnswered422WithWhatStoppedIt) {
  served_letters s;
  struct large_case {
    const char* what;
    json request;
    std::string message;
  };
  const large_case cases[] = {
      // One drawing of some 28 million cells.
      {"a sentence of 1,000 words drawn whole",
       {{"frase", letters(1000)}, {"format", "json"}},
       "l'anàlisi passa dels límits del servidor (sentence 1: not drawn: its drawing would pass "
       "4194304 cells)"},
      {"100 readings of 50 words",
       {{"frase", letters(50)}, {"format", "text"}, {"all", 100}},
       "l'anàlisi passa dels límits del servidor (sentence 1: stopped after "},
      {"a picture of 100 readings of 38 words",
       {{"frase", letters(38)}, {"format", "svg"}, {"all", 100}},
       "la resposta passaria de 8 MB, el límit del servidor"},
  };
  for (const large_case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto r = s.post(c.request);
    ASSERT_TRUE(r) << httplib::to_string(r.error());
    EXPECT_EQ(r->status, 422);
    // Parsing without exceptions turns a malformed body into a value that is no object, and the
    // next line then reports the body itself.
    const json body = json::parse(r->body, nullptr, false);
    ASSERT_TRUE(body.is_object()) << r->body;
    EXPECT_EQ(body["status"], 422);
    // Only the start of the message is compared: the second case's text stops at "stopped after "
    // because what follows is not fixed here.
    EXPECT_EQ(body["error"].get<std::string>().rfind(c.message, 0), 0u) << r->body;
  }
  // Within the bounds, the answer is the command line's.
  const struct {
    // The 1,000 words refused above as a drawing pass as brackets, and 100 readings pass at 30
    // words where 38 and 50 were too many: the bounds are on the work and the size of the answer,
    // not on the words or readings alone.
    json request;
    std::vector<std::string> args;
  } within[] = {
      {{{"frase", letters(1000)}, {"format", "brackets"}}, {"--format", "brackets"}},
      {{{"frase", letters(30)}, {"format", "text"}, {"all", 100}},
       {"--format", "text", "--all", "100"}},
      {{{"frase", letters(30)}, {"format", "svg"}, {"all", 100}},
       {"--format", "svg", "--all", "100"}},
  };
  for (const auto& w : within) {
    SCOPED_TRACE(w.request.dump().substr(0, 80));
    const auto r = s.post(w.request);
    ASSERT_TRUE(r) << httplib::to_string(r.error());
    EXPECT_EQ(r->status, 200);
    std::vector<std::string> args = w.args;
    // After "--" the sentence cannot be taken for an option.
    args.push_back("--");
    args.push_back(w.request["frase"]);
    EXPECT_EQ(r->body, s.command_line(args));
  }
  // The same server, after all the refusals, must still be answering.
  const auto health = s.http().Get("/api/health");
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 200);
}

}  // namespace
}  // namespace zv
