// A session of /pantalla and its lexicon: a file that a page sends is read
// by the program's reader before anything is written, and a session starts
// on it only when the program can load it; a bad one is refused with the
// line that is bad. The server tells a page whether its session saved
// another lexicon than it started with.
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "server/lexicon_upload.h"
#include "server/served_pages.h"
#include "support/served_program.h"

namespace zv {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using namespace zv::testing;

std::string shipped_lexicon() {
  std::ifstream in(fs::path(ZV_SOURCE_DIR) / "data" / "analisis.len", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The words of a file, and the error of a bad one: the line's number, its
// text as the user wrote it (UTF-8 or code page 437 alike), what is wrong.
TEST(LexiconUpload, TheProgramsReaderJudgesTheFile) {
  struct good_case {
    const char* what;
    std::string bytes;
    std::size_t words;
  };
  const good_case good[] = {
      {"the shipped lexicon", shipped_lexicon(), 1422},
      {"line feeds only, no last line end", "sust(\"gat\")\nverb(\"dorm\")", 2},
      {"UTF-8 with a byte-order mark", "\xEF\xBB\xBFsust(\"ca\xC3\xA7\x61\")\r\n", 1},
      {"code page 437", "sust(\"ca\x87\x61\")\r\nadj(\"m\x82s\")\r\n", 2},
      {"text after a fact, which the load ignores", "sust(\"gat\") el gat\r\n", 1},
      {"an empty file, which loads nothing", "", 0},
  };
  for (const auto& c : good) {
    SCOPED_TRACE(c.what);
    const lexicon_check checked = check_uploaded_lexicon(c.bytes);
    EXPECT_TRUE(checked.ok()) << checked.error;
    EXPECT_EQ(checked.words, c.words);
  }
  struct bad_case {
    const char* what;
    std::string bytes;
    std::string said;  // a part of the error
  };
  const bad_case bad[] = {
      {"a class in capitals", "sust(\"gat\")\r\nSust(\"gos\")\r\n",
       "la línia 2, «Sust(\"gos\")», no comença amb el nom d'una classe"},
      {"an empty line in the middle", "sust(\"gat\")\r\n\r\nverb(\"dorm\")\r\n",
       "la línia 2 és buida (error 1107)"},
      {"a comma for the parenthesis", "sust,\"gat\")", "la línia 1, «sust,\"gat\")», no té «(»"},
      {"a blank before the quote", "art(\"el\")\nverb( \"dorm\")\n",
       "la línia 2, «verb( \"dorm\")»"},
      {"a blank before the closing parenthesis", "sust(\"gat\" )", "(error 1109)"},
      {"a bad line after accented UTF-8 ones",
       "sust(\"ca\xC3\xA7\x61\")\nadj(\"vermell\xC3\xB3\"\n",
       "la línia 2, «adj(\"vermelló\"», no té «)»"},
      {"a bad line of code page 437", "sust(\"ca\x87\x61\")\r\nxx(\"\x82s\")\r\n",
       "la línia 2, «xx(\"és\")»"},
      {"a binary file",
       std::string("\x7F"
                   "ELF\x02\x01\x01\0\0\0",
                   10),
       "la línia 1"},
      {"a file over the bound", std::string(max_uploaded_lexicon + 1, 'a'), "passa de 1024 KB"},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.what);
    const lexicon_check checked = check_uploaded_lexicon(c.bytes);
    EXPECT_NE(checked.error.find(c.said), std::string::npos) << checked.error;
  }
}

httplib::Result upload(served& s, const std::string& bytes, const std::string& query = "") {
  return s.http().Post(("/api/pantalla/lexic" + query).c_str(), bytes, "application/octet-stream");
}

int open_sessions(served& s) {
  const auto r = s.http().Get("/api/health");
  return r ? json::parse(r->body)["sessions"].get<int>() : -1;
}

std::string session_folder_file(served& s) {
  for (const auto& entry : fs::directory_iterator(s.sessions_folder())) {
    std::ifstream in(entry.path() / "analisis.len", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  return "no session folder";
}

// Carregar, then ANALITZAR a sentence with the word the file added.
const std::vector<step> load_and_analyse =
    steps({{enter, up, enter}, text("el gripau menja"), {enter}});

TEST(ServeLexiconUpload, ASessionStartsOnTheFileAndItsProgramLoadsIt) {
  served s;
  const std::string mine = shipped_lexicon() + "sust(\"gripau\")\r\n";
  const auto r = upload(s, mine);
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 201) << r->body;
  session_page page(s.http(), json::parse(r->body)["sessio"]);
  // Written as it came, under the program's own name, and downloaded so.
  EXPECT_EQ(session_folder_file(s), mine);
  const auto file = s.http().Get(("/api/pantalla/" + page.id() + "/analisis.len").c_str());
  ASSERT_TRUE(file);
  EXPECT_EQ(file->body, mine);
  page.press(load_and_analyse);
  const shown_screen words = scripted_after(load_and_analyse, mine);
  ASSERT_TRUE(shows_text(words, "gripau  : substantiu"));
  ASSERT_FALSE(shows_text(scripted_after(load_and_analyse), "gripau  : substantiu"));
  EXPECT_TRUE(page.shows(words));
  // A file larger than the other routes' bound is taken too.
  std::string large;
  while (large.size() < 200 * 1024) large += "sust(\"gat\")\r\n";
  const auto big = upload(s, large);
  ASSERT_TRUE(big);
  EXPECT_EQ(big->status, 201) << big->body;
}

// A bad file is answered with its line, and nothing is started or written;
// the session it was to replace goes on.
TEST(ServeLexiconUpload, ABadFileIsRefusedWithItsLineAndChangesNothing) {
  served s({"--sessions", "1"});
  session_page page(s);
  ASSERT_TRUE(page.screen_now());
  const auto r = upload(s, "sust(\"gat\")\r\nverb(dorm)\r\n", "?substitueix=" + page.id());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 400);
  EXPECT_NE(json::parse(r->body)["error"].get<std::string>().find("la línia 2, «verb(dorm)»"),
            std::string::npos)
      << r->body;
  EXPECT_TRUE(page.screen_now());
  EXPECT_EQ(open_sessions(s), 1);
  EXPECT_EQ(names_in(s.sessions_folder()).size(), 1u);
  EXPECT_EQ(session_folder_file(s), shipped_lexicon());
  for (const std::string& query :
       std::vector<std::string>{"?substitueix=xyz", "?substitueix=" + page.id() + "&otra=1"}) {
    const auto refused = upload(s, "sust(\"gat\")\r\n", query);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 400) << query;
  }
  EXPECT_TRUE(page.screen_now());
}

// A page that starts again on its file replaces its session: within the
// limit of sessions, the old one ended at once. Without a session to
// replace, the limit holds.
TEST(ServeLexiconUpload, TheNewSessionTakesThePlaceOfThePagesOld) {
  served s({"--sessions", "1"});
  session_page old(s);
  ASSERT_TRUE(old.screen_now());
  const auto refused = upload(s, "sust(\"gat\")\r\n");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 503);
  const auto r = upload(s, "sust(\"gat\")\r\n", "?substitueix=" + old.id());
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 201) << r->body;
  session_page now(s.http(), json::parse(r->body)["sessio"]);
  EXPECT_FALSE(old.screen_now());
  EXPECT_TRUE(now.screen_now());
  EXPECT_EQ(open_sessions(s), 1);
  EXPECT_EQ(session_folder_file(s), "sust(\"gat\")\r\n");
}

// Pages that send their files at once each get a session on their own.
TEST(ServeLexiconUpload, PagesThatSendTheirFilesAtOnceGetTheirOwn) {
  served s;
  // cpp-httplib builds its parsers on the first request of the process:
  // on this thread, before the others.
  ASSERT_TRUE(s.healthy());
  constexpr int pages = 4;
  std::vector<std::string> ids(pages);
  std::vector<std::thread> senders;
  for (int i = 0; i < pages; ++i)
    senders.emplace_back([&, i] {
      httplib::Client http("127.0.0.1", s.program().port());
      http.set_read_timeout(30, 0);
      const auto r = http.Post("/api/pantalla/lexic", "sust(\"gat" + std::to_string(i) + "\")\r\n",
                               "application/octet-stream");
      if (r && r->status == 201) ids[i] = json::parse(r->body)["sessio"];
    });
  for (auto& t : senders) t.join();
  for (int i = 0; i < pages; ++i) {
    SCOPED_TRACE(i);
    ASSERT_FALSE(ids[i].empty());
    const auto file = s.http().Get(("/api/pantalla/" + ids[i] + "/analisis.len").c_str());
    ASSERT_TRUE(file);
    EXPECT_EQ(file->body, "sust(\"gat" + std::to_string(i) + "\")\r\n");
  }
  EXPECT_EQ(open_sessions(s), pages);
}

// The bound of the body: the lexicon's route takes up to 1 MB, every other
// route still 64 KB, with the same message as before.
TEST(ServeLexiconUpload, EachRouteKeepsItsBoundOfTheBody) {
  served s;
  const auto over = upload(s, std::string(max_uploaded_lexicon + 1, 'a'));
  ASSERT_TRUE(over);
  EXPECT_EQ(over->status, 413);
  EXPECT_EQ(json::parse(over->body)["error"], "el cos de la petició passa de 1024 KB");
  for (const char* path : {"/api/analyse", "/api/pantalla", "/api/pagina", "/api/res"}) {
    SCOPED_TRACE(path);
    const auto r = s.http().Post(path, std::string(64 * 1024 + 1, 'a'), "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 413);
    EXPECT_EQ(json::parse(r->body)["error"], "el cos de la petició passa de 64 KB");
  }
  // Past the lexicon's bound too, the other routes name their own.
  for (const char* path : {"/api/analyse", "/api/res"}) {
    SCOPED_TRACE(path);
    const auto r =
        s.http().Post(path, std::string(max_uploaded_lexicon + 1, 'a'), "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 413);
    EXPECT_EQ(json::parse(r->body)["error"], "el cos de la petició passa de 64 KB");
  }
  EXPECT_EQ(open_sessions(s), 0);
}

// The page asks before it is left only when the session's file changed: a
// Gravar of the lexicon as it was loaded writes nothing; one with a new
// word does.
TEST(ServeLexiconUpload, TheStateSaysWhetherTheSessionSavedAnotherLexicon) {
  served s;
  session_page page(s);
  const auto changed = [&] {
    const auto r = s.http().Get(("/api/pantalla/" + page.id() + "/estat").c_str());
    return r && r->status == 200 ? json::parse(r->body)["lexic_canviat"].dump() : "none";
  };
  EXPECT_EQ(changed(), "false");
  const std::vector<step> save = {down, down, down, down, enter};
  const std::vector<step> load_then_save = steps({{enter}, save});
  page.press(load_then_save);
  ASSERT_TRUE(page.shows(scripted_after(load_then_save)));
  EXPECT_EQ(changed(), "false");
  // Actualitzar, Substantius, the word, Esc; then Gravar.
  const std::vector<step> add_noun =
      steps({{down, down, down, enter, down, enter}, text("gripau"), {enter, escape}});
  page.press(steps({add_noun, save}));
  ASSERT_TRUE(page.shows(scripted_after(steps({load_then_save, add_noun, save}))));
  // The screen after Gravar is the menu it was pressed on, so it can show
  // before the file is written: the state is asked until it says so.
  EXPECT_TRUE(eventually([&] { return changed() == "true"; })) << changed();
  const auto file = s.http().Get(("/api/pantalla/" + page.id() + "/analisis.len").c_str());
  ASSERT_TRUE(file);
  EXPECT_NE(file->body.find("sust(\"gripau\")\r\n"), std::string::npos);
  ASSERT_TRUE(s.http().Delete(("/api/pantalla/" + page.id()).c_str()));
  EXPECT_EQ(changed(), "none");
}

}  // namespace
}  // namespace zv
