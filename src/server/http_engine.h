#pragma once
// The HTTP/1.1 engine of the web server, on epoll. One event thread accepts
// connections and reads their requests without blocking, each within a
// deadline for its whole head and one for its whole body (not per read), so
// that a slow or idle client holds only its own connection; it writes the
// answers without blocking too, in the order the requests came (keep-alive
// and pipelining). A complete request goes to the handler on the event
// thread, which answers at once, gives the work to the pool of worker
// threads, or keeps the request waiting (a long poll) until something
// answers it: an answer may be sent from any thread, once.
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "server/http_request.h"

namespace zv {

struct http_response {
  int status = 200;
  std::string content_type;  // none when empty
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;  // beyond the type and length
  // Header lines made once for many answers ("Name: value\r\n" each),
  // written after `headers`; their text outlives every answer.
  std::string_view fixed_headers = {};
};

// The largest request body, unless the server is told otherwise.
inline constexpr std::size_t default_max_body = 64 * 1024;

struct http_limits {
  http_head_limits head;
  std::size_t max_body = default_max_body;
  std::chrono::milliseconds head_time{10'000};   // from a request's first byte to its empty line
  std::chrono::milliseconds body_time{10'000};   // for its whole body
  std::chrono::milliseconds idle_time{5'000};    // a kept-alive connection without a request
  std::chrono::milliseconds write_time{10'000};  // for a whole answer
  int max_connections = 1024;                    // in all (fewer when the descriptors are fewer)
  int max_per_client = 256;                      // from one address
  int max_requests_per_connection = 100;
  // Bodies of more than default_max_body bytes (the routes that take more)
  // read at once, in all the engines that share a listener: each is held
  // whole in memory, so more are answered 503 before they are read.
  int max_large_bodies = 16;
  int workers = 16;
  std::size_t max_queued = 1024;  // jobs waiting for a worker; more are refused
  // How long a stop lets the answers under way finish.
  std::chrono::milliseconds stop_grace{2'000};
};

class http_engine;
struct http_reply_target;
class http_stream_handler;

// The answer to one request: sent from any thread, once; later sends, and
// sends after the connection has gone, do nothing. From a worker thread the
// answer is written at once, as far as the socket takes it.
class http_reply {
 public:
  http_reply() = default;
  void send(http_response response) const;
  // Runs `job` on a worker of the engine that read the request; false when
  // too many jobs wait there.
  bool submit(std::function<void()> job) const;
  // Unique among the requests of the process, and growing with time.
  std::uint64_t key() const { return serial_; }
  // Hands the connection over to another protocol (an Upgrade): the 101
  // answer with these headers is written, then the connection's bytes go
  // to and from `handler` (http_stream below). Only from the handler on
  // the event thread; false when the request has been answered already,
  // or the engine is stopping.
  bool upgrade(const std::vector<std::pair<std::string, std::string>>& headers,
               std::shared_ptr<http_stream_handler> handler) const;

 private:
  friend class http_engine;
  http_reply(http_engine* engine, std::uint64_t connection, std::uint64_t serial,
             std::shared_ptr<http_reply_target> target)
      : engine_(engine), connection_(connection), serial_(serial), target_(std::move(target)) {}
  http_engine* engine_ = nullptr;
  std::uint64_t connection_ = 0, serial_ = 0;
  std::shared_ptr<http_reply_target> target_;
};

struct http_handlers {
  // Called with a whole head before its body is read, and before the
  // body's length is held to max_body: an answer refuses the request at
  // once (the body, if any, is not read).
  std::function<std::optional<http_response>(const http_request&)> admit;
  // Called with the whole request on the event thread.
  std::function<void(http_request&, http_reply)> handle;
  // The answer for a refusal of the engine's own (a bad head, a timeout).
  std::function<http_response(int status, const std::string& message)> error;
  // Applied to every answer before it is written, on any thread.
  std::function<void(http_response&)> finish;
  // One line per answer: the request (its method and target as far as they
  // were read), the status and the microseconds from its head to its answer.
  std::function<void(const http_request&, int status, long micros)> log;
  // After each round of the event loop, at least every 100 ms (for the log
  // to be written in one go, for what waits to see its time).
  std::function<void()> round_done;
};

// ---- A connection handed over to another protocol (http_reply::upgrade).
// The engine only moves its bytes, without blocking: what the client sends
// goes to the handler as it comes, what the handler writes is queued and
// written as the socket takes it. The connection still counts in the
// engine's bounds; it is never closed to make room for another.
class http_stream;

// Called on the connection's event thread only, never inside one another.
class http_stream_handler {
 public:
  virtual ~http_stream_handler() = default;
  // The connection is the handler's now (its 101 is queued).
  virtual void opened(http_stream& stream) = 0;
  // Bytes from the client (the first ones may have come with the request).
  virtual void received(http_stream& stream, std::string_view bytes) = 0;
  // Everything written so far has gone to the socket.
  virtual void drained(http_stream& stream) = 0;
  // The time set with http_stream::set_deadline has come.
  virtual void deadline(http_stream& stream) = 0;
  // The engine stops: the last bytes to try to write (without waiting).
  virtual std::string farewell() = 0;
  // The connection has gone; nothing of the handler is called after this.
  virtual void closed() = 0;
};

// A handle on an upgraded connection, cheap to copy; it does nothing once
// the connection has gone. Only post() and submit() may be called from
// other threads, the rest on the event thread.
class http_stream {
 public:
  http_stream() = default;
  // Until it has gone or begun to close.
  bool is_open() const;
  void write(std::string_view bytes) const;
  // Bytes written and not yet taken by the socket.
  std::size_t unsent() const;
  // Bounds what the system holds of the bytes written and not yet taken by
  // the client (SO_SNDBUF), for them to wait where the handler sees them.
  void limit_send_buffer(int bytes) const;
  // While paused the client's bytes wait in the socket (TCP holds the client back).
  void pause_reading(bool paused) const;
  void set_deadline(std::chrono::steady_clock::time_point when) const;
  // What is written goes first; then the socket is shut for writing, and
  // what the client still sends is read and dropped until it closes (or
  // for a short while).
  void close_after_writing() const;
  void close() const;
  // Runs `work` on the event thread while the connection is there.
  void post(std::function<void(http_stream&)> work) const;
  // Runs `job` on a worker thread; false when too many are waiting.
  bool submit(std::function<void()> job) const;

 private:
  friend class http_engine;
  http_stream(http_engine* engine, std::uint64_t connection)
      : engine_(engine), connection_(connection) {}
  http_engine* engine_ = nullptr;
  std::uint64_t connection_ = 0;
};

class http_engine {
 public:
  http_engine(http_limits limits, http_handlers handlers);
  ~http_engine();
  http_engine(const http_engine&) = delete;
  http_engine& operator=(const http_engine&) = delete;

  // Binds and listens on the address; port 0 takes a free one. The port,
  // or -1 (`error` says why).
  int bind(const std::string& host, int port, std::string& error);
  // Accepts on another engine's listening socket too: engines that each
  // run on a thread of their own share the connections (EPOLLEXCLUSIVE
  // wakes one of them for each).
  bool share_listener(const http_engine& bound);
  // Serves until stop(); returns at once when stop() came before. A stop
  // lets the answers under way finish for up to stop_grace, then closes
  // every connection. False when it could not serve.
  bool run();
  // From any thread, at any time, before run() too.
  void stop();

  // Runs `work` on the event thread, from any thread.
  void post(std::function<void()> work);
  // Runs `job` on a worker thread; false when too many are waiting.
  bool submit(std::function<void()> job);

 private:
  friend class http_reply;
  friend class http_stream;
  struct connection;
  using clock_type = std::chrono::steady_clock;

  // Upgraded connections (http_stream), at the end of http_engine.cpp.
  bool upgrade(const http_reply& reply,
               const std::vector<std::pair<std::string, std::string>>& headers,
               std::shared_ptr<http_stream_handler> handler);
  connection* upgraded(std::uint64_t id) const;
  void stream_readable(connection& c);
  void stream_drained(connection& c);
  void stream_deadline(connection& c);
  void stream_farewell(connection& c);

  void deliver(const http_reply& reply, http_response response);
  std::string compose(http_response& response, bool close_after, int minor_version,
                      bool head_only) const;
  void answer_composed(connection& c, std::string bytes, std::size_t sent, int status,
                       bool close_after);
  void accept_all();
  void adopt(int fd, const std::string& client);
  void on_readable(connection& c);
  void on_writable(connection& c);
  void advance(connection& c);
  void start_answer(connection& c, http_response response, bool close_after);
  void refuse(connection& c, int status, const std::string& message);
  bool end_written(connection& c);
  void close_connection(std::uint64_t id);
  // A large body read whole, or given up: another may be read.
  void release_large_body(connection& c);
  void update_interest(connection& c);
  bool make_room_for(const std::string& client);
  bool close_oldest_waiting(const std::string& client, clock_type::time_point before);
  void close_one_if_over(const std::string& client, clock_type::time_point before);
  void check_deadlines();
  void run_posted();
  void flush_started();
  void worker_loop();

  http_limits limits_;
  http_handlers handlers_;
  int epoll_ = -1, wake_ = -1, listener_ = -1;
  bool listener_paused_ = false;          // out of descriptors
  mutable bool shared_listener_ = false;  // with other engines (share_listener)
  std::atomic<bool> stopping_{false};
  std::atomic<bool> wake_pending_{false};
  // Set by run() while other engines may already post to this one.
  std::atomic<std::thread::id> loop_thread_;

  std::mutex posted_mutex_;
  std::vector<std::function<void()>> posted_;

  std::uint64_t next_connection_ = 1;
  std::vector<std::unique_ptr<connection>> slots_;  // by descriptor
  std::map<std::uint64_t, connection*> by_id_;
  // Connections in all and per client address, shared by the engines
  // that share a listener.
  struct connection_counts {
    std::mutex mutex;
    std::map<std::string, int> per_client;
    int total = 0;
    int large_bodies = 0;               // being read (http_limits::max_large_bodies)
    std::vector<http_engine*> engines;  // those that share the counts
  };
  std::shared_ptr<connection_counts> counts_ = std::make_shared<connection_counts>();
  std::vector<std::uint64_t> to_flush_;  // connections whose answers have just begun
  std::atomic<int> live_{0};             // connections held, and given to it by another engine

  std::mutex jobs_mutex_;
  std::condition_variable jobs_ready_;
  std::deque<std::function<void()>> jobs_;
  bool jobs_closed_ = false;
  std::size_t looking_ = 0;             // workers looking for work before they sleep
  std::atomic<std::size_t> queued_{0};  // jobs_.size(), for them to watch
  std::vector<std::thread> workers_;
};

}  // namespace zv
