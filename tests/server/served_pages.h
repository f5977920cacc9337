#pragma once
// The tests of `zorvalen serve`: a server on the shipped data started as a
// child process, and the page of a session driven over HTTP as a browser
// drives it, with the screens of the scripted back end to compare with.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "grid/screen.h"
#include "support/served_program.h"
#include "support/temp_folder.h"

namespace zv::testing {

// Copies the shipped analisis.len, analisis.hlp and analisis.tut into `to`.
void copy_starter_files(const std::filesystem::path& to);

// Where the sessions' folders of a `served` go.
enum class session_folders {
  own,                 // --folder FOLDER/sessions, inside the server's own folder
  given_or_temporary,  // as `extra` says: its --folder, or else a temporary one
};

// A server on the shipped data, in a folder of its own.
class served {
 public:
  explicit served(std::vector<std::string> extra = {},
                  session_folders where = session_folders::own);

  // The server ends cleanly, and neither it nor a session's process
  // reported a fault of memory or undefined behaviour (under the sanitizers).
  ~served();
  served(const served&) = delete;
  served& operator=(const served&) = delete;

  httplib::Client& http() { return *client_; }
  served_program& program() { return *program_; }
  std::filesystem::path path() const { return folder_.path(); }
  std::filesystem::path sessions_folder() const { return folder_.path() / "sessions"; }

  bool healthy();

 private:
  temp_folder folder_;
  std::unique_ptr<served_program> program_;
  std::unique_ptr<httplib::Client> client_;
};

struct shown_screen {
  screen cells{};
  int row = 0, column = 0;
  uint64_t version = 0;
  bool ended = false;
  friend bool operator==(const shown_screen& a, const shown_screen& b) {
    return a.cells == b.cells && a.row == b.row && a.column == b.column;
  }
};

// The screen as text, one line a row, and its cursor.
std::string dump(const shown_screen& s);
bool shows_text(const shown_screen& s, std::string_view utf8);

// A browser key and the PC codes that the scripted back end gets for it.
struct step {
  std::string key;
  std::vector<uint8_t> codes;
};
inline step typed(char c) { return {std::string(1, c), {static_cast<uint8_t>(c)}}; }
inline const step enter{"Enter", {13}}, down{"ArrowDown", {0, 80}}, up{"ArrowUp", {0, 72}},
    escape{"Escape", {27}};

std::vector<step> steps(std::initializer_list<std::vector<step>> parts);
std::vector<step> text(std::string_view t);

// The screen of the scripted back end after the same keys, in a fresh
// folder holding the starter files.
shown_screen scripted_after(const std::vector<step>& keys);
// The same with `lexicon` as its analisis.len.
shown_screen scripted_after(const std::vector<step>& keys, const std::string& lexicon);

// A page of /pantalla: a session opened on the server, its keys and screens.
class session_page {
 public:
  // Opens the session; throws when the server does not.
  explicit session_page(served& s) : session_page(s.http()) {}
  explicit session_page(httplib::Client& http);
  // The page of a session opened otherwise.
  session_page(httplib::Client& http, std::string id) : http_(http), id_(std::move(id)) {}
  const std::string& id() const { return id_; }

  void press(const std::vector<step>& keys);

  // The screen now (nullopt when the session is gone).
  std::optional<shown_screen> screen_now();

  // Waits for the screen to become `expected`.
  ::testing::AssertionResult shows(const shown_screen& expected);

 private:
  httplib::Client& http_;
  std::string id_;
};

// The child processes of `parent`, from /proc.
std::vector<pid_t> children_of(pid_t parent);

}  // namespace zv::testing
