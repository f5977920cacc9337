// `zorvalen serve` over real HTTP on 127.0.0.1: the endpoints and their
// statuses, answers equal to the command line's, bad input answered while
// the server goes on, sessions of the interactive program kept apart and
// ended, and a clean end on SIGTERM and SIGINT.
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "analysis/builtin_grammars.h"
#include "cli/analyse_cli.h"
#include "grid/cp437.h"
#include "server/served_pages.h"
#include "support/program_run.h"
#include "support/served_program.h"
#include "support/temp_folder.h"

namespace zv {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using zv::testing::children_of, zv::testing::scripted_after, zv::testing::shows_text;
using zv::testing::copy_starter_files;
using zv::testing::enter, zv::testing::down, zv::testing::up, zv::testing::escape;
using zv::testing::eventually;
using zv::testing::served, zv::testing::session_page, zv::testing::shown_screen;
using zv::testing::step, zv::testing::steps, zv::testing::text, zv::testing::typed;

// What `zorvalen analyse ARGS` prints with the shipped lexicon.
std::string command_line_output(std::vector<std::string> args) {
  args.insert(args.begin(), {"--lexicon", std::string(ZV_SOURCE_DIR) + "/data/analisis.len"});
  std::istringstream in;
  std::ostringstream out, err;
  cli_io io{in, out, err, false};
  analyse_command_line(args, io);
  return out.str();
}

std::string query_of(const std::string& text) { return httplib::detail::encode_query_param(text); }

// ---------------------------------------------------------------- the API

TEST(Serve, EachEndpointAnswersWithItsStatusAndType) {
  served s;
  struct endpoint_case {
    const char* method;
    std::string path;
    std::string body;
    int status;
    std::string type;  // the start of the content type
  };
  const endpoint_case cases[] = {
      {"GET", "/", "", 200, "text/html"},
      {"GET", "/pantalla", "", 200, "text/html"},
      {"GET", "/api/health", "", 200, "application/json"},
      {"GET", "/api/analyse?frase=el%20meu%20avi%20agafa&format=json", "", 200, "application/json"},
      {"GET", "/api/analyse?frase=el%20meu%20avi%20agafa&format=brackets", "", 200, "text/plain"},
      {"GET", "/api/analyse?frase=el%20meu%20avi%20agafa", "", 200, "text/plain"},
      {"POST", "/api/analyse", R"({"frase": "el meu avi agafa", "format": "json"})", 200,
       "application/json"},
      {"POST", "/api/analyse", R"({"frases": ["el meu avi agafa", "avi"], "format": "json"})", 200,
       "application/x-ndjson"},
      {"GET", "/api/analyse", "", 400, "application/json"},
      {"POST", "/api/analyse", "{}", 400, "application/json"},
      {"PUT", "/api/analyse", "", 405, "application/json"},
      {"DELETE", "/", "", 405, "application/json"},
      {"POST", "/api/health", "", 405, "application/json"},
      {"GET", "/api/pantalla", "", 405, "application/json"},
      {"GET", "/no/such/thing", "", 404, "application/json"},
      {"GET", "/api/pantalla/0123456789abcdef0123456789abcdef/pantalla", "", 404,
       "application/json"},
      {"POST", "/api/pantalla/0123456789abcdef0123456789abcdef/tecles", R"({"tecles": []})", 404,
       "application/json"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.path);
    httplib::Result r = std::string(c.method) == "GET" ? s.http().Get(c.path.c_str())
                        : std::string(c.method) == "POST"
                            ? s.http().Post(c.path.c_str(), c.body, "application/json")
                        : std::string(c.method) == "PUT"
                            ? s.http().Put(c.path.c_str(), c.body, "application/json")
                            : s.http().Delete(c.path.c_str());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, c.status);
    EXPECT_EQ(r->get_header_value("Content-Type").rfind(c.type, 0), 0u)
        << r->get_header_value("Content-Type");
    if (c.status >= 400) {
      const json body = json::parse(r->body, nullptr, false);
      ASSERT_TRUE(body.is_object()) << r->body;
      EXPECT_TRUE(body["error"].is_string());
      EXPECT_EQ(body["status"], c.status);
    }
  }
  const auto wrong_method = s.http().Put("/api/analyse", "", "application/json");
  ASSERT_TRUE(wrong_method);
  EXPECT_NE(wrong_method->get_header_value("Allow").find("POST"), std::string::npos);
  const json health = json::parse(s.http().Get("/api/health")->body);
  EXPECT_EQ(health["max_sessions"], 8);
  EXPECT_EQ(health["sessions"], 0);
}

TEST(Serve, AnswersEqualWhatTheCommandLinePrints) {
  served s;
  const std::string sentences[] = {
      "el meu avi agafa el seu abric",  // recognised
      "agafa el el",                    // not recognised
      "el gos xyzzy menja",             // a word of no class
      "la mare és aquí",                // accented letters, in UTF-8
      "-x --lexicon /etc/passwd",       // looks like options, is a sentence
      "  el   meu avi  ",               // blanks around and between
  };
  for (const std::string format : {"text", "brackets", "json"}) {
    for (const std::string& sentence : sentences) {
      SCOPED_TRACE(format + ": " + sentence);
      const std::string expected = command_line_output({"--format", format, "--", sentence});
      const auto got =
          s.http().Get(("/api/analyse?format=" + format + "&frase=" + query_of(sentence)).c_str());
      ASSERT_TRUE(got);
      EXPECT_EQ(got->status, 200);
      EXPECT_EQ(got->body, expected);
      const auto posted = s.http().Post(
          "/api/analyse", json{{"frase", sentence}, {"format", format}}.dump(), "application/json");
      ASSERT_TRUE(posted);
      EXPECT_EQ(posted->body, expected);
    }
    SCOPED_TRACE(format + ": every sentence at once");
    std::vector<std::string> all = {"--format", format, "--"};
    all.insert(all.end(), std::begin(sentences), std::end(sentences));
    const auto posted = s.http().Post(
        "/api/analyse",
        json{{"frases", std::vector<std::string>(std::begin(sentences), std::end(sentences))},
             {"format", format}}
            .dump(),
        "application/json");
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->body, command_line_output(all));
  }
}

// The pages carry their styles and scripts: nothing is fetched from elsewhere.
TEST(Serve, ThePagesNeedNothingFromOutside) {
  served s;
  for (const char* path : {"/", "/pantalla"}) {
    SCOPED_TRACE(path);
    const auto r = s.http().Get(path);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_NE(r->body.find("<html lang=\"ca\">"), std::string::npos);
    for (const char* outside : {"http://", "https://", "//cdn", "<link", "src=", "@import", "url("})
      EXPECT_EQ(r->body.find(outside), std::string::npos) << outside;
  }
}

TEST(Serve, TheRequestsFieldsAreTheCommandLinesOptions) {
  served s;
  const std::string example = "el meu avi agafa el seu abric";
  struct option_case {
    json request;
    std::vector<std::string> args;
    std::string type;
  };
  const option_case cases[] = {
      {{{"frase", example}, {"format", "svg"}}, {"--format", "svg"}, "image/svg+xml"},
      {{{"frase", "agafa el el"}, {"format", "svg"}}, {"--format", "svg"}, "image/svg+xml"},
      {{{"frase", example}, {"format", "brackets"}, {"all", 3}},
       {"--format", "brackets", "--all", "3"},
       "text/plain"},
      {{{"frase", example}, {"format", "json"}, {"all", 2}},
       {"--format", "json", "--all", "2"},
       "application/json"},
      {{{"frase", "El meu avi agafa el seu abric. L'avi menja!"},
        {"text", true},
        {"format", "brackets"}},
       {"--text", "--format", "brackets"},
       "text/plain"},
      {{{"frase", example}, {"text", false}}, {}, "text/plain"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request.dump());
    std::vector<std::string> args = c.args;
    args.push_back("--");
    args.push_back(c.request["frase"]);
    const auto r = s.http().Post("/api/analyse", c.request.dump(), "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200) << r->body;
    EXPECT_EQ(r->body, command_line_output(args));
    EXPECT_EQ(r->get_header_value("Content-Type").rfind(c.type, 0), 0u);
  }
  // The same through the query of a GET.
  const auto svg = s.http().Get(("/api/analyse?format=svg&frase=" + query_of(example)).c_str());
  ASSERT_TRUE(svg);
  EXPECT_EQ(svg->body, command_line_output({"--format", "svg", example}));
  const auto all =
      s.http().Get(("/api/analyse?format=brackets&all=2&frase=" + query_of(example)).c_str());
  ASSERT_TRUE(all);
  EXPECT_EQ(all->body, command_line_output({"--format", "brackets", "--all", "2", example}));
  // A picture holds one sentence, here as on the command line.
  const auto two =
      s.http().Post("/api/analyse", json{{"frases", {example, example}}, {"format", "svg"}}.dump(),
                    "application/json");
  ASSERT_TRUE(two);
  EXPECT_EQ(two->status, 400);
}

TEST(Serve, BadInputIsAnsweredWithItsErrorWhileTheServerGoesOn) {
  served s;
  std::string ten_thousand_words;
  for (int i = 0; i < 10000; ++i) ten_thousand_words += "avi ";
  std::string thousand_and_one;
  for (int i = 0; i < 1001; ++i) thousand_and_one += "el ";
  struct bad_case {
    const char* what;
    const char* method;
    std::string path;
    std::string body;
    int status;
  };
  const bad_case cases[] = {
      {"malformed JSON", "POST", "/api/analyse", R"({"frase": "el meu)", 400},
      {"JSON that is no object", "POST", "/api/analyse", R"(["el meu avi"])", 400},
      {"a sentence that is no string", "POST", "/api/analyse", R"({"frase": 7})", 400},
      {"sentences that are no strings", "POST", "/api/analyse", R"({"frases": [1, 2]})", 400},
      {"both frase and frases", "POST", "/api/analyse", R"({"frase": "a", "frases": ["b"]})", 400},
      {"an unknown field", "POST", "/api/analyse", R"({"frase": "avi", "lexicon": "/etc"})", 400},
      {"a count that is no number", "POST", "/api/analyse", R"({"frase": "avi", "all": "x"})", 400},
      {"a count of readings of 0", "GET", "/api/analyse?frase=avi&all=0", "", 400},
      {"a count of readings over 100", "POST", "/api/analyse", R"({"frase": "avi", "all": 101})",
       400},
      {"a negative count of readings", "POST", "/api/analyse", R"({"frase": "avi", "all": -1})",
       400},
      {"an empty sentence", "POST", "/api/analyse", R"({"frase": "   "})", 400},
      {"invalid UTF-8 in the body", "POST", "/api/analyse", "{\"frase\": \"el \xC3 avi\"}", 400},
      {"invalid UTF-8 in the query", "GET", "/api/analyse?frase=el%C3%28avi", "", 400},
      {"a cut UTF-8 sequence at the end", "GET", "/api/analyse?frase=avi%E2%82", "", 400},
      {"unknown format", "GET", "/api/analyse?frase=avi&format=pdf", "", 400},
      {"unknown format in JSON", "POST", "/api/analyse", R"({"frase": "avi", "format": "x"})", 400},
      {"a query parameter twice", "GET", "/api/analyse?frase=avi&frase=el", "", 400},
      {"an unknown query parameter", "GET", "/api/analyse?frase=avi&lexicon=/etc/passwd", "", 400},
      {"1,001 words", "POST", "/api/analyse", json{{"frase", thousand_and_one}}.dump(), 400},
      {"10,000 words", "POST", "/api/analyse", json{{"frase", ten_thousand_words}}.dump(), 400},
      {"a 10 MB body", "POST", "/api/analyse", std::string(10 * 1024 * 1024, 'a'), 413},
      {"a body just over 64 KB", "POST", "/api/analyse",
       json{{"frase", std::string(64 * 1024, 'a')}}.dump(), 413},
      {"a path with ..", "GET", "/../../etc/passwd", "", 404},
      {"a path with .. inside", "GET", "/api/../api/health/../../data/analisis.len", "", 404},
      {"an encoded ..", "GET", "/%2e%2e/%2e%2e/etc/passwd", "", 404},
      {"a session id with ..", "GET", "/api/pantalla/../../etc/pantalla", "", 404},
      {"keys that are no list", "POST", "/api/pantalla/0123456789abcdef0123456789abcdef/tecles",
       R"({"tecles": 3})", 400},
      {"a bad screen version", "GET",
       "/api/pantalla/0123456789abcdef0123456789abcdef/pantalla?versio=x", "", 400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto r = std::string(c.method) == "GET"
                       ? s.http().Get(c.path.c_str())
                       : s.http().Post(c.path.c_str(), c.body, "application/json");
    ASSERT_TRUE(r) << httplib::to_string(r.error());
    EXPECT_EQ(r->status, c.status) << r->body;
    const json body = json::parse(r->body, nullptr, false);
    EXPECT_TRUE(body.is_object() && body["error"].is_string()) << r->body;
    EXPECT_TRUE(s.healthy());
  }
  // The sentence that the refused ones were made of is still analysed.
  const auto r = s.http().Get("/api/analyse?frase=el%20meu%20avi%20agafa&format=brackets");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body, command_line_output({"--format", "brackets", "el meu avi agafa"}));
}

TEST(Serve, EveryRequestGetsAnAccessLogLine) {
  served s;
  ASSERT_TRUE(s.healthy());
  ASSERT_TRUE(s.http().Get("/api/analyse?frase=el%20meu%20avi&format=json"));
  ASSERT_TRUE(s.http().Get("/nothing/here?secret=1"));
  const std::regex line(
      R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z (GET|POST) (/\S*) (\d{3}) (\d+)us)");
  std::vector<std::string> seen;
  ASSERT_TRUE(eventually([&] {
    std::istringstream log(s.program().log());
    seen.clear();
    for (std::string l; std::getline(log, l);) {
      std::smatch m;
      if (std::regex_match(l, m, line))
        seen.push_back(m[1].str() + " " + m[2].str() + " " + m[3].str());
    }
    return seen.size() >= 3;
  })) << s.program().log();
  // Each request came on a connection of its own, so their lines may come
  // in any order.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::string>{"GET /api/analyse 200", "GET /api/health 200",
                                            "GET /nothing/here 404"}));
}

// ---------------------------------------------------------------- sessions

TEST(ServeSessions, TwoSessionsKeepTheirOwnLexiconAndFiles) {
  served s;
  session_page a(s), b(s);
  const std::vector<step> load = {enter};
  const std::vector<step> list_verbs = {down, down, enter, enter};
  const std::vector<step> save = {down, down, down, down, enter};
  // A loads and lists the verbs; B, which loaded nothing, lists none.
  a.press(steps({load, list_verbs}));
  b.press(list_verbs);
  const shown_screen a_listing = scripted_after(steps({load, list_verbs}));
  const shown_screen b_listing = scripted_after(list_verbs);
  ASSERT_TRUE(shows_text(a_listing, "plogut"));
  ASSERT_FALSE(shows_text(b_listing, "plogut"));
  EXPECT_TRUE(a.shows(a_listing));
  EXPECT_TRUE(b.shows(b_listing));
  // B saves its empty lexicon over its own file; A's file is untouched, so
  // A loads it again in full.
  // Any key leaves the listing for its menu of classes; Esc leaves that.
  const std::vector<step> back = {escape, escape};
  b.press(steps({back, save, load, list_verbs}));
  a.press(steps({back, load, list_verbs}));
  EXPECT_TRUE(b.shows(scripted_after(steps({list_verbs, back, save, load, list_verbs}))));
  const shown_screen a_again = scripted_after(steps({load, list_verbs, back, load, list_verbs}));
  ASSERT_TRUE(shows_text(a_again, "plogut"));
  EXPECT_TRUE(a.shows(a_again));
  // Each has a folder of its own under --folder, and no other.
  int folders = 0, empty_lexicons = 0;
  for (const auto& entry : fs::directory_iterator(s.sessions_folder())) {
    ++folders;
    if (fs::file_size(entry.path() / "analisis.len") == 0) ++empty_lexicons;
  }
  EXPECT_EQ(folders, 2);
  EXPECT_EQ(empty_lexicons, 1);
}

TEST(ServeSessions, ThePageOfTheShortSessionShowsTheScriptedScreens) {
  served s;
  session_page page(s);
  // Load, analyse the example, look at its words and its tree, leave.
  const std::vector<step> keys =
      steps({{enter, up, enter}, text("el meu avi agafa el seu abric"), {enter}});
  page.press(keys);
  EXPECT_TRUE(page.shows(scripted_after(keys)));
  page.press({enter});
  const shown_screen tree = scripted_after(steps({keys, {enter}}));
  ASSERT_TRUE(shows_text(tree, "NUCL"));
  EXPECT_TRUE(page.shows(tree));
  page.press({enter, escape});
  EXPECT_TRUE(page.shows(scripted_after(steps({keys, {enter, enter, escape}}))));
}

// The program run in this process (scripted_after) analyses with a grammar
// until the end of the scope.
class program_grammar_for_scope {
 public:
  explicit program_grammar_for_scope(const grammar& g) { set_program_grammar(g); }
  ~program_grammar_for_scope() { set_program_grammar(default_grammar()); }
  program_grammar_for_scope(const program_grammar_for_scope&) = delete;
  program_grammar_for_scope& operator=(const program_grammar_for_scope&) = delete;
};

// serve --grammar G: the page analyses with G where the request names no
// grammar, its menu starts at G, and a session's program analyses with G;
// a grammar file named from the server's folder reaches the sessions too,
// which work in folders of their own.
TEST(ServeSessions, TheServersGrammarIsThePagesAndTheSessionsOwn) {
  const fs::path file = fs::path(ZV_SOURCE_DIR) / "data" / "grammars" / "catala.gram";
  const struct {
    std::string grammar;
    std::string menu;  // what the page's menu starts at
  } cases[] = {
      {"catala", "data-defecte=\"catala\""},
      // The server works in a folder right under the temporary one.
      {(fs::path("..") / fs::relative(file, fs::temp_directory_path())).string(),
       "<option value=\"\" selected>catala (del servidor)</option>"},
  };
  const std::vector<step> keys =
      steps({{enter, up, enter}, text("el meu avi agafa el seu abric"), {enter, enter}});
  shown_screen tree;
  {
    const program_grammar_for_scope everyday(*builtin_grammar("catala"));
    tree = scripted_after(keys);
  }
  ASSERT_TRUE(shows_text(tree, "SN"));
  ASSERT_FALSE(shows_text(tree, "NUCL"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.grammar);
    served s({"--grammar", c.grammar});
    const auto page = s.http().Get("/api/pagina?frase=el%20gat%20dorm");
    ASSERT_TRUE(page);
    EXPECT_EQ(json::parse(page->body)["readings"][0]["brackets"],
              "[O [SN [Det el] [N gat]] [SV [V dorm]]]");
    const auto basica = s.http().Get("/api/pagina?frase=el%20gat%20dorm&gramatica=basica");
    ASSERT_TRUE(basica);
    EXPECT_EQ(json::parse(basica->body)["readings"][0]["brackets"],
              "[S [SN [MODIF el] [NUCL gat]] [SV [VERB dorm]]]");
    const auto form = s.http().Get("/");
    ASSERT_TRUE(form);
    EXPECT_NE(form->body.find(c.menu), std::string::npos);
    session_page screen(s);
    screen.press(keys);
    EXPECT_TRUE(screen.shows(tree));
  }
}

TEST(ServeSessions, BeyondTheLimitThePageIsToldSoInCatalan) {
  served s({"--sessions", "2"});
  session_page first(s), second(s);
  const auto refused = s.http().Post("/api/pantalla", "", "application/json");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 503);
  EXPECT_NE(json::parse(refused->body)["error"].get<std::string>().find("sessions obertes"),
            std::string::npos);
  // A closed page frees its place.
  const auto closed =
      s.http().Post(("/api/pantalla/" + first.id() + "/tancar").c_str(), "", "text/plain");
  ASSERT_TRUE(closed);
  EXPECT_EQ(closed->status, 200);
  EXPECT_FALSE(first.screen_now());
  EXPECT_TRUE(second.screen_now());
  const auto again = s.http().Post("/api/pantalla", "", "application/json");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 201);
}

// A page that goes as a reload does (tancar?aviat=1) keeps its session if
// it asks for the screen again; one that never comes back ends after a while.
TEST(ServeSessions, APageThatGoesIsWaitedForAWhile) {
  served s({"--leaving-seconds", "2"});
  session_page reloaded(s), gone(s);
  const auto open_sessions = [&] {
    const auto r = s.http().Get("/api/health");
    return r ? json::parse(r->body)["sessions"].get<int>() : -1;
  };
  for (const session_page* page : {&reloaded, &gone}) {
    const auto r = s.http().Post(("/api/pantalla/" + page->id() + "/tancar?aviat=1").c_str(), "",
                                 "text/plain");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 202);
  }
  ASSERT_TRUE(reloaded.screen_now());
  EXPECT_EQ(open_sessions(), 2);
  EXPECT_TRUE(eventually([&] { return open_sessions() == 1; }, std::chrono::seconds(60)));
  EXPECT_TRUE(reloaded.screen_now());
  EXPECT_FALSE(gone.screen_now());
}

// The lifetimes on the sessions' own clock, put forward by the test: a page
// that says nothing (a tab the phone froze) keeps its session for the idle
// time after its last key, whether it asks for its screen or not; a page
// that said it goes is waited for 10 s. Without --test-clock there is no
// such clock to put forward.
TEST(ServeSessions, ASilentPageKeepsItsSessionForItsIdleTime) {
  {
    served plain;
    const auto r = plain.http().Post("/api/prova/rellotge?segons=60", "", "text/plain");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 404);
  }
  served s({"--test-clock"});
  session_page frozen(s), looking(s), left(s);
  const auto forward = [&](int seconds) {
    const auto r = s.http().Post(("/api/prova/rellotge?segons=" + std::to_string(seconds)).c_str(),
                                 "", "text/plain");
    return r && r->status == 200 ? json::parse(r->body)["sessions"].get<int>() : -1;
  };
  frozen.press({escape});
  looking.press({escape});
  ASSERT_TRUE(
      s.http().Post(("/api/pantalla/" + left.id() + "/tancar?aviat=1").c_str(), "", "text/plain"));
  EXPECT_EQ(forward(9), 3);
  EXPECT_EQ(forward(2), 2);
  EXPECT_FALSE(left.screen_now());
  // Twenty-nine minutes on: the frozen page has asked nothing all that
  // while, the other only for its screen.
  for (int minute = 0; minute < 29; ++minute) {
    ASSERT_EQ(forward(60), 2) << minute;
    ASSERT_TRUE(looking.screen_now());
  }
  const auto screen = frozen.screen_now();
  ASSERT_TRUE(screen);
  EXPECT_TRUE(frozen.shows(scripted_after({escape})));
  // A key keeps a session; none for the idle time ends it, and its folder goes.
  looking.press({escape});
  EXPECT_EQ(forward(60), 1);
  EXPECT_FALSE(frozen.screen_now());
  EXPECT_TRUE(looking.screen_now());
  EXPECT_EQ(forward(30 * 60), 0);
  EXPECT_TRUE(eventually([&] { return fs::is_empty(s.sessions_folder()); }));
  const auto bad = s.http().Post("/api/prova/rellotge?segons=x", "", "text/plain");
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->status, 400);
}

TEST(ServeSessions, ASessionEndsAfterItsIdleTimeAndItsFolderGoes) {
  served s({"--idle-seconds", "1"});
  session_page page(s);
  ASSERT_TRUE(page.screen_now());
  ASSERT_FALSE(fs::is_empty(s.sessions_folder()));
  EXPECT_TRUE(eventually([&] { return !page.screen_now(); }));
  EXPECT_TRUE(eventually([&] { return fs::is_empty(s.sessions_folder()); }));
  EXPECT_TRUE(s.healthy());
}

TEST(ServeSessions, ASessionThatCrashesEndsAloneAndTheProgramEndsItsOwn) {
  served s;
  session_page crashing(s), leaving(s), staying(s);
  ASSERT_TRUE(crashing.screen_now());
  ASSERT_TRUE(leaving.screen_now());
  ASSERT_TRUE(staying.screen_now());
  std::vector<pid_t> children;
  ASSERT_TRUE(eventually([&] { return (children = children_of(s.program().pid())).size() == 3; }));
  // Which child is whose is not told; killing the first one ends one session.
  kill(children.front(), SIGKILL);
  ASSERT_TRUE(eventually([&] {
    int open = 0;
    for (auto* p : {&crashing, &leaving, &staying}) open += p->screen_now() ? 1 : 0;
    return open == 2;
  }));
  EXPECT_TRUE(s.healthy());
  // A confirmed exit ends the program and its session.
  session_page* alive = crashing.screen_now() ? &crashing : &leaving;
  alive->press({escape, typed('s')});
  EXPECT_TRUE(eventually([&] { return !alive->screen_now(); }));
  EXPECT_TRUE(eventually([&] { return children_of(s.program().pid()).size() == 1; }));
}

// ---------------------------------------------------------------- ending

// Whether a new server could listen on the port (connections that the old
// one closed may wait out their time, as servers allow for).
bool port_is_free(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  const int yes = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  const bool free = bound && listen(fd, 1) == 0;
  close(fd);
  return free;
}

class ServeEnding : public ::testing::TestWithParam<int> {};

TEST_P(ServeEnding, TheSignalEndsTheServerCleanlyDuringRequests) {
  served s;
  session_page page(s);
  ASSERT_TRUE(page.screen_now());
  const int port = s.program().port();
  // Clients asking again and again, and a page waiting for a new screen.
  std::atomic<bool> go_on{true};
  std::atomic<int> answered{0}, bad{0};
  std::vector<std::thread> clients;
  for (int i = 0; i < 4; ++i)
    clients.emplace_back([&] {
      httplib::Client c("127.0.0.1", port);
      c.set_read_timeout(20, 0);
      for (int n = 0; n < 2000 && go_on; ++n) {
        const auto r =
            c.Get("/api/analyse?frase=el%20meu%20avi%20agafa%20el%20seu%20abric&format=json");
        if (!r) break;  // the server has gone: no connection, no answer
        if (r->status == 200 && r->body.find("\"recognised\":true") != std::string::npos)
          ++answered;
        else
          ++bad;
      }
    });
  std::thread waiting([&] {
    httplib::Client c("127.0.0.1", port);
    c.set_read_timeout(30, 0);
    const auto version = page.screen_now()->version;
    c.Get(("/api/pantalla/" + page.id() + "/pantalla?versio=" + std::to_string(version)).c_str());
  });
  ASSERT_TRUE(eventually([&] { return answered > 20; }));
  s.program().signal(GetParam());
  const auto status = s.program().wait_exit(std::chrono::seconds(15));
  go_on = false;
  for (auto& t : clients) t.join();
  waiting.join();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 0);
  EXPECT_EQ(bad, 0);
  // This side's kept-alive connection would hold the port's other end.
  s.http().stop();
  EXPECT_TRUE(port_is_free(port));
  EXPECT_FALSE(fs::exists(s.sessions_folder()) && !fs::is_empty(s.sessions_folder()));
}

// A lexicon large enough to be loaded on every core: the loader's threads
// must leave the stop signals to the thread that waits for them.
TEST_P(ServeEnding, TheSignalEndsTheServerCleanlyAfterALargeLexicon) {
  zv::testing::temp_folder folder;
  copy_starter_files(folder.path());
  {
    std::ofstream lexicon(folder.path() / "analisis.len", std::ios::binary | std::ios::app);
    for (int i = 0; i < 100000; ++i) lexicon << "adj(\"gran" << i << "\")\r\n";
  }
  ASSERT_GT(fs::file_size(folder.path() / "analisis.len"), std::uintmax_t{1} << 20);
  for (int round = 0; round < 3; ++round) {
    zv::testing::served_program program(
        ZV_BINARY, folder.path(),
        {"--lexicon", "analisis.len", "--folder", (folder.path() / "sessions").string()});
    program.signal(GetParam());
    EXPECT_EQ(program.wait_exit(std::chrono::seconds(15)), std::optional<int>(0))
        << "round " << round << "\n"
        << program.log();
    EXPECT_FALSE(fs::exists(folder.path() / "sessions") &&
                 !fs::is_empty(folder.path() / "sessions"));
  }
}

TEST(Serve, ASecondServerOnTheSamePortDoesNotStart) {
  served s;
  zv::testing::temp_folder other;
  copy_starter_files(other.path());
  EXPECT_THROW(zv::testing::served_program(
                   ZV_BINARY, other.path(),
                   {"--lexicon", "analisis.len", "--port", std::to_string(s.program().port())}),
               std::runtime_error);
  EXPECT_TRUE(s.healthy());
}

INSTANTIATE_TEST_SUITE_P(Signals, ServeEnding, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& p) {
                           return std::string(p.param == SIGTERM ? "sigterm" : "sigint");
                         });

}  // namespace
}  // namespace zv
