#pragma once
// `zorvalen serve`: the analysis API, the page of the sentence and its tree
// at "/", and the whole interactive program at "/pantalla", over HTTP.
// Every request gets a line on standard error: time, method, path (without
// the query), status and microseconds.
#include <atomic>
#include <memory>
#include <string>

#include "lexicon/lexicon.h"
#include "shell/server/web_sessions.h"

namespace httplib {
class Server;
}

namespace zv {

struct server_limits {
  std::size_t max_body = 64 * 1024;  // bytes of a request body
  int max_analyses = 32;             // analyses running at once; more get 503
  int worker_threads = 64;
  int request_seconds = 10;  // to read or write a request
};

class web_server {
 public:
  web_server(const lexicon& lex, session_pool& sessions, server_limits limits = {});
  ~web_server();

  // Binds to the address; port 0 takes a free one. The port bound, or -1.
  int bind(const std::string& host, int port);
  // Serves until stop(); requests in flight finish first.
  bool listen();
  void stop();

 private:
  void add_routes();

  const lexicon& lex_;
  session_pool& sessions_;
  server_limits limits_;
  std::unique_ptr<httplib::Server> http_;
  std::atomic<int> analyses_{0};
};

}  // namespace zv
