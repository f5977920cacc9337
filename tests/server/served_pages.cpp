/*
 * Runs the real server in a temporary folder and drives it over HTTP, while the same keys go
 * through the scripted program in this process to give the screen to expect. One list of steps
 * feeds both sides: the page sends each step's browser key, the scripted run takes its PC codes.
 * Both end as a shown_screen, compared by cells and cursor only. The server works on a key list in
 * its own time, so a test presses first and then polls until the screens agree.
 */
#include "server/served_pages.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "grid/cp437.h"
#include "support/program_run.h"

namespace zv::testing {

namespace fs = std::filesystem;
using json = nlohmann::json;

void copy_starter_files(const fs::path& to) {
  for (const char* name : {"analisis.len", "analisis.hlp", "analisis.tut"})
    fs::copy_file(fs::path(ZV_SOURCE_DIR) / "data" / name, to / name,
                  fs::copy_options::overwrite_existing);
}

served::served(std::vector<std::string> extra, session_folders where) {
  // The files must be in place before the server starts, as its arguments name analisis.len.
  copy_starter_files(folder_.path());
  std::vector<std::string> args = {"--lexicon", "analisis.len"};
  if (where == session_folders::own)
    args.insert(args.end(), {"--folder", (folder_.path() / "sessions").string()});
  args.insert(args.end(), extra.begin(), extra.end());
  program_ = std::make_unique<served_program>(ZV_BINARY, folder_.path(), args);
  client_ = std::make_unique<httplib::Client>("127.0.0.1", program_->port());
  client_->set_read_timeout(30, 0);
  client_->set_connection_timeout(5, 0);
}

served::~served() {
  // The client goes before the server is stopped, and the log is read after the stop so that it
  // holds what was reported while ending.
  client_.reset();
  EXPECT_EQ(program_->stop(), std::optional<int>(0));
  const std::string log = program_->log();
  EXPECT_EQ(log.find("Sanitizer"), std::string::npos) << log;
  EXPECT_EQ(log.find("runtime error"), std::string::npos) << log;
}

bool served::healthy() {
  const auto r = http().Get("/api/health");
  return r && r->status == 200 && json::parse(r->body)["status"] == "ok";
}

std::string dump(const shown_screen& s) {
  std::string out;
  for (int r = 0; r < screen_rows; ++r) {
    for (int c = 0; c < screen_columns; ++c)
      append_utf8(out, cp437_to_unicode(s.cells.at(r, c).character));
    out += '\n';
  }
  return out + "cursor " + std::to_string(s.row) + "," + std::to_string(s.column) + "\n";
}

// Searches the dump, so a text that runs over two rows is not found: a line feed stands between
// them.
bool shows_text(const shown_screen& s, std::string_view utf8) {
  return dump(s).find(utf8) != std::string::npos;
}

std::vector<step> steps(std::initializer_list<std::vector<step>> parts) {
  std::vector<step> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Makes one step a byte, so a letter of two bytes in UTF-8 would become two keys: for ASCII text
// only.
std::vector<step> text(std::string_view t) {
  std::vector<step> out;
  for (const char c : t) out.push_back(typed(c));
  return out;
}

namespace {

shown_screen scripted_on(const std::vector<step>& keys, const std::string* lexicon) {
  temp_folder folder;
  copy_starter_files(folder.path());
  if (lexicon != nullptr) folder.write("analisis.len", *lexicon);
  program_run run;
  for (const step& k : keys) {
    // Two codes mean an extended key: up, {0, 72}, is queued as extended(72). Any other step gives
    // its first code, so codes must not be empty.
    if (k.codes.size() == 2)
      run.keys().extended(k.codes[1]);
    else
      run.keys().key(k.codes[0]);
  }
  run.run();
  return {run.keys().shown(), run.keys().cursor_row(), run.keys().cursor_column(), 0, false};
}

}  // namespace

shown_screen scripted_after(const std::vector<step>& keys) { return scripted_on(keys, nullptr); }

shown_screen scripted_after(const std::vector<step>& keys, const std::string& lexicon) {
  return scripted_on(keys, &lexicon);
}

session_page::session_page(httplib::Client& http) : http_(http) {
  const auto r = http_.Post("/api/pantalla", "", "application/json");
  // Throws because gtest's ASSERT macros cannot be used in a constructor.
  if (!r || r->status != 201) throw std::runtime_error("no session");
  id_ = json::parse(r->body)["sessio"];
}

void session_page::press(const std::vector<step>& keys) {
  json list = json::array();
  for (const step& k : keys) list.push_back({{"key", k.key}});
  const auto r = http_.Post(("/api/pantalla/" + id_ + "/tecles").c_str(),
                            json{{"tecles", list}}.dump(), "application/json");
  // A failed ASSERT leaves only this method; the calling test goes on.
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200) << r->body;
}

std::optional<shown_screen> session_page::screen_now() {
  const auto r = http_.Get(("/api/pantalla/" + id_ + "/pantalla?versio=0").c_str());
  if (!r || r->status != 200) return std::nullopt;
  const json j = json::parse(r->body);
  shown_screen out;
  out.version = j["versio"];
  out.ended = j["acabada"];
  out.row = j["cursor"][0];
  out.column = j["cursor"][1];
  for (int row = 0; row < screen_rows; ++row) {
    const std::string t = j["files"][row]["text"], a = j["files"][row]["atributs"];
    // Back to one byte a character, so that a column can index it.
    const std::string cp = utf8_to_cp437(t);
    // The attributes are two hex digits a cell: column 3 reads digits 6 and 7, and "1f" gives 31.
    for (int c = 0; c < screen_columns; ++c)
      out.cells.at(row, c) = {static_cast<uint8_t>(cp[c]),
                              static_cast<uint8_t>(std::stoi(a.substr(2 * c, 2), nullptr, 16))};
  }
  return out;
}

::testing::AssertionResult session_page::shows(const shown_screen& expected) {
  // Kept outside the lambda so that a failure can show the last screen polled. The dumps carry no
  // attributes, so they can look alike.
  std::optional<shown_screen> last;
  if (eventually([&] {
        last = screen_now();
        return last && *last == expected;
      }))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "expected:\n"
                                       << dump(expected) << "shown:\n"
                                       << (last ? dump(*last) : "no session");
}

std::vector<pid_t> children_of(pid_t parent) {
  std::vector<pid_t> out;
  // Linux lists a child under the thread that started it, so every thread of the parent is read.
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(parent) + "/task")) {
    std::ifstream in(task.path() / "children");
    for (pid_t p; in >> p;) out.push_back(p);
  }
  return out;
}

}  // namespace zv::testing
