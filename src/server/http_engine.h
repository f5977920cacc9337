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
  int workers = 16;
  std::size_t max_queued = 1024;  // jobs waiting for a worker; more are refused
  // How long a stop lets the answers under way finish.
  std::chrono::milliseconds stop_grace{2'000};
};

class http_engine;
struct http_reply_target;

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
  // Called with a whole head before its body is read: an answer refuses the
  // request at once (the body, if any, is not read).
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
  struct connection;
  using clock_type = std::chrono::steady_clock;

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
