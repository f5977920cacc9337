#pragma once
// The interactive program's sessions of the web page. Each session is a
// child process that runs the whole program in a working folder of its own
// (made from the starter files) over a pipe terminal (pipe_terminal.h): its
// lexicon, its files and its state are its own, and a crash ends only it.
// The server passes keys in and keeps the last screen the child showed.
#include <sys/types.h>

#include <atomic>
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
  // A session ends after idle_limit without a key, whether its page still
  // asks for the screen or not: a page that a phone froze or a browser
  // lost says nothing, and is waited for that long; one that says it goes
  // (leave_soon) is waited for page_leaving.
  std::chrono::seconds idle_limit{30 * 60};
  std::chrono::seconds page_leaving{10};
  // For tests: the pool's clock may be put forward (advance_clock), so that
  // its lifetimes can be seen to end without waiting for them.
  bool adjustable_clock = false;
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

  // How a session may start otherwise than on the starter files.
  struct start {
    // Its analisis.len: these bytes (checked by the caller) instead of the
    // starter lexicon, created as a new file in its new folder.
    std::optional<std::string> lexicon;
    // The session that the new one takes the place of (the page that asks
    // has it): ended once the new one has started, and not counted against
    // the limit meanwhile. None, or one that is gone already, replaces none.
    std::string replaces;
  };
  opened open(const start& how);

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

  // Whether the session's lexicon file is another than the one it started
  // with: its program saved one (Gravar, or Editar), or removed it. The
  // file's version (its inode, size and time of change) tells, with one
  // stat: the program saves through a new file renamed over the old one,
  // which stays as the backup, so a save is always another inode. Nothing
  // when there is no such session.
  std::optional<bool> lexicon_changed(const std::string& id);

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

  // With settings.adjustable_clock: puts the pool's clock forward by `by`
  // and ends, before it returns, the sessions whose time is then up. False
  // (and nothing changes) without it.
  bool advance_clock(std::chrono::seconds by);
  bool clock_adjustable() const { return settings_.adjustable_clock; }

 private:
  struct session;
  static void call_watchers(session& s);
  std::chrono::steady_clock::time_point now() const;
  // Takes out of the map, with mutex_ held, the sessions whose time is up,
  // for the caller to end once it has let go of the lock.
  std::vector<std::shared_ptr<session>> take_ended();
  void reap_loop();
  void end_session(const std::shared_ptr<session>& s);
  std::shared_ptr<session> find(const std::string& id);

  session_settings settings_;
  mutable std::mutex mutex_;
  std::condition_variable reaper_wake_;
  std::map<std::string, std::shared_ptr<session>> sessions_;
  bool stopping_ = false;
  uint64_t made_ = 0;
  std::atomic<std::chrono::steady_clock::rep> clock_ahead_{0};  // advance_clock's
  std::thread reaper_;
};

}  // namespace zv
