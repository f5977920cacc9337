#pragma once
// `zorvalen serve`: the analysis API, the page of the sentence and its tree
// at "/", and the whole interactive program at "/pantalla", over HTTP
// (http_engine.h). Every request gets a line in the access log (standard
// error unless told otherwise): time, method, path (as sent, without the
// query, its unprintable bytes as \xHH), status and microseconds.
//
// Requests are served only under the names of this server (Host), those
// that change something only from its own pages (Origin), JSON bodies only
// as JSON (Content-Type); the pages cannot be framed.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "lexicon/frozen_lexicon.h"
#include "server/answer_cache.h"
#include "server/http_engine.h"
#include "server/key_batches.h"
#include "server/lexicon_upload.h"
#include "server/screen_socket.h"
#include "server/web_sessions.h"

namespace zv {

struct server_limits {
  std::size_t max_body = default_max_body;  // bytes of a request body
  // ... but a lexicon file that a page sends to start a session with.
  std::size_t max_lexicon_body = max_uploaded_lexicon;
  int max_analyses = 32;     // analyses running at once; more get 503
  int worker_threads = 64;   // for the analyses and the sessions' work
  int request_seconds = 10;  // to read a request's head, its body, to write an answer
  std::size_t waiting_pages_per_session = 4;  // long polls; a newer one answers the oldest
  screen_socket_limits sockets;               // the session pages' WebSockets (screen_socket.h)
  // Threads that read and write the connections, each an engine of its own.
  int event_threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 16u));
};

class web_server {
 public:
  web_server(const frozen_lexicon& lex, session_pool& sessions, server_limits limits = {});
  ~web_server();
  web_server(const web_server&) = delete;
  web_server& operator=(const web_server&) = delete;

  // Binds to the address; port 0 takes a free one. The port bound, or -1.
  int bind(const std::string& host, int port);
  // Serves until stop(); returns at once if stop() came first, and within
  // a few seconds of it whatever the clients do.
  bool listen();
  // From any thread, at any time.
  void stop();

  // Where the access log goes: "-" standard error (the default), "none"
  // nowhere, else a file, appended to. False, with the reason in `error`,
  // when the file cannot be opened.
  bool set_access_log(const std::string& where, std::string& error);

 private:
  struct waiting_page {
    std::string session;
    std::uint64_t token = 0;
    http_reply reply;
    std::chrono::steady_clock::time_point until;  // then it gets the screen as it is
  };

  std::optional<http_response> admit(const http_request& request) const;
  void handle(http_request& request, http_reply reply, std::size_t engine);
  void watch_screen(const std::string& id, const std::string& query, http_reply reply);
  void answer_waiting_page(std::uint64_t key);
  void expire_waiting_pages();
  void screen_came(std::uint64_t key, const session_view& view);
  void forget_waiting_page(std::uint64_t key, const waiting_page& page);
  bool host_is_mine(std::string_view host) const;
  void log(const http_request& request, int status, long micros);
  // The lines gathered go out when they are many, or when the oldest of
  // them has waited long enough (or `now`: the server is ending).
  void write_log(bool now = false);

  const frozen_lexicon& lex_;
  session_pool& sessions_;
  server_limits limits_;
  key_batches batches_;
  screen_sockets sockets_{sessions_, batches_, limits_.sockets};
  std::vector<std::unique_ptr<http_engine>> engines_;  // one per event thread
  // The recent answers of short analyses, one cache per engine, each used
  // only on that engine's event thread.
  std::vector<answer_cache> caches_;
  std::atomic<int> analyses_{0};
  std::set<std::string> hosts_;  // "name:port", in lower case
  bool any_address_ = false;     // listening on 0.0.0.0 or ::
  int port_ = -1;
  std::FILE* log_ = stderr;
  bool own_log_ = false;
  std::mutex log_mutex_;
  std::string log_buffer_;  // the lines not yet written
  std::mutex log_write_mutex_;
  std::string log_writing_;  // the lines being written
  // Watched without the locks by the rounds that may write the log: the
  // bytes gathered, and when the first of them is due to be written.
  std::atomic<std::size_t> log_pending_{0};
  std::atomic<std::int64_t> log_due_{std::numeric_limits<std::int64_t>::max()};
  // The long polls kept waiting, by their reply's key; only the first
  // engine's event thread touches them.
  std::map<std::uint64_t, waiting_page> waiting_;
  std::map<std::string, std::deque<std::uint64_t>> waiting_by_session_;
};

}  // namespace zv
