#pragma once
// The interactive program's sessions of the web page. Each session is a
// child process that runs the whole program in a working folder of its own
// (made from the starter files) over a pipe terminal (pipe_terminal.h): its
// lexicon, its files and its state are its own, and a crash ends only it.
// The server passes keys in and keeps the last screen the child showed.
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "grid/screen.h"

namespace zv {

struct session_settings {
  std::filesystem::path program;  // the executable that runs a session's child
  // Given to the child after "serve --terminal-child" (the server's grammar).
  std::vector<std::string> child_arguments;
  // Where the sessions' folders are made: sessio-1, sessio-2, ..., each
  // with the server's mark (marked_folder.h), each removed with its session.
  std::filesystem::path folder;
  // Copied into every new session's folder, under the names given.
  std::vector<std::pair<std::filesystem::path, std::string>> starter_files;
  int max_sessions = 8;
  std::chrono::seconds idle_limit{30 * 60};  // without a key
  std::chrono::seconds page_gone{90};        // without the page asking for the screen
  std::chrono::seconds page_leaving{10};     // after its page went (leave_soon)
};

// What a page is shown of its session.
struct session_view {
  uint64_t version = 0;  // grows with every new screen or bell
  screen cells{};
  int cursor_row = 0, cursor_column = 0;
  uint64_t bells = 0;
  bool ended = false;
};

class session_pool {
 public:
  explicit session_pool(session_settings settings);
  ~session_pool();
  session_pool(const session_pool&) = delete;
  session_pool& operator=(const session_pool&) = delete;

  enum class open_error { full, stopping, failed };
  struct opened {
    std::string id;
    open_error error = open_error::failed;
    bool ok() const { return !id.empty(); }
  };
  // Starts a session; its id, an unguessable token, or why not.
  opened open();

  // Sends PC key codes to the session; false when there is no such session
  // or it has ended.
  bool send(const std::string& id, const std::vector<uint8_t>& codes);

  // The session's screen once its version is past `seen`, waiting up to
  // `wait` for it; nullopt when there is no such session.
  std::optional<session_view> view(const std::string& id, uint64_t seen,
                                   std::chrono::milliseconds wait);

  // The form of view() that does not wait, for a server that keeps its
  // waiting pages itself: when the version is past `seen` (or the session
  // has ended or is ending) the screen comes at once in `now`; otherwise
  // `changed` is called once, on another thread and briefly, with the screen
  // when it comes, unless stop_watching() came first.
  struct watch_result {
    bool found = false;  // false: no such session
    std::optional<session_view> now;
    uint64_t token = 0;  // of the watch, when it waits
  };
  watch_result watch(const std::string& id, uint64_t seen,
                     std::function<void(const session_view&)> changed);
  // Ends a watch that may not have been called yet: the screen now, or
  // nullopt when the session has gone. Once it returns, `changed` is not
  // called.
  std::optional<session_view> stop_watching(const std::string& id, uint64_t token);

  // The session's lexicon file (analisis.len in its folder) as it is now:
  // what its program last saved (Gravar), or the starter lexicon. Nothing
  // when there is no such session or the file cannot be read.
  std::optional<std::string> lexicon_bytes(const std::string& id);

  // The page of the session is going (it may be reloading): the session
  // ends after page_leaving unless a page asks for its screen before then
  // (view, watch). False when there is no such session.
  bool leave_soon(const std::string& id);

  // Whether there is a session of that id (that close() would end).
  bool is_open(const std::string& id) const;

  void close(const std::string& id);
  int open_count() const;
  int max_sessions() const { return settings_.max_sessions; }

  // Refuses new sessions, wakes every waiting page, and ends every session.
  void shut_down();

 private:
  struct session;
  static void call_watchers(session& s);
  void reap_loop();
  void end_session(const std::shared_ptr<session>& s);
  std::shared_ptr<session> find(const std::string& id);

  session_settings settings_;
  mutable std::mutex mutex_;
  std::condition_variable reaper_wake_;
  std::map<std::string, std::shared_ptr<session>> sessions_;
  bool stopping_ = false;
  uint64_t made_ = 0;
  std::thread reaper_;
};

}  // namespace zv
