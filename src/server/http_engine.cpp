#include "server/http_engine.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace zv {
namespace {

constexpr std::size_t read_chunk = 16 * 1024;
// After a last answer the connection is shut for writing and what the
// client still sends is read and dropped for a while, so that closing does
// not reset the connection before the client has read that answer.
// A body refused unread is read and dropped too when its length is told
// and not too large, so that a client that sends it all before reading
// gets its answer.
constexpr auto drain_time = std::chrono::milliseconds(2000);
constexpr std::size_t drain_bytes = 1024 * 1024;
constexpr std::uint64_t drain_body_bytes = 64 * 1024 * 1024;
// Deadlines are looked at this often.
constexpr auto sweep_every = std::chrono::milliseconds(100);
// While a request is answered, what the client sends next (pipelined) is
// read ahead up to this much.
constexpr std::size_t read_ahead = 64 * 1024;

// Requests are numbered across the engines of a process, so that a
// reply's key names one request among all of them, in the order they came.
std::atomic<std::uint64_t> next_serial{1};

const char* reason_phrase(int status) {
  switch (status) {
    case 100:
      return "Continue";
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 204:
      return "No Content";
    case 400:
      return "Bad Request";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 408:
      return "Request Timeout";
    case 411:
      return "Length Required";
    case 413:
      return "Payload Too Large";
    case 414:
      return "URI Too Long";
    case 415:
      return "Unsupported Media Type";
    case 417:
      return "Expectation Failed";
    case 421:
      return "Misdirected Request";
    case 431:
      return "Request Header Fields Too Large";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 503:
      return "Service Unavailable";
    case 505:
      return "HTTP Version Not Supported";
    default:
      return "Unknown";
  }
}

std::string address_text(const sockaddr_storage& address) {
  char text[INET6_ADDRSTRLEN] = "?";
  if (address.ss_family == AF_INET)
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(address).sin_addr, text, sizeof text);
  else if (address.ss_family == AF_INET6)
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(address).sin6_addr, text,
              sizeof text);
  return text;
}

}  // namespace

// What a worker needs to write an answer itself: the socket, under a lock
// that its closing takes too (so a number that another connection has
// taken since is never written to), and the request's terms.
struct http_reply_target {
  std::mutex mutex;
  int fd = -1;  // -1 once the connection is closed
  std::uint64_t serial = 0;
  bool answered = false;
  bool direct = true;  // false while the event thread has bytes of its own to write first
  bool head_only = false, keep_alive = true, last = false;
  int minor_version = 1;
  // For the log line that the worker writes.
  std::string method, raw_path;
  std::chrono::steady_clock::time_point started;
  // The worker wrote the whole answer: the event thread has only to end
  // the request (it learns of it when it next looks at the connection, or
  // is told when it waits for it: `loop_waiting`).
  bool written = false, written_close = false, loop_waiting = false;
};

struct http_engine::connection {
  // upgraded: handed over to another protocol (http_stream).
  enum class phase { idle, head, body, busy, writing, draining, upgraded };
  int fd = -1;
  std::uint64_t id = 0;
  std::string client;
  phase now = phase::idle;
  clock_type::time_point deadline;
  clock_type::time_point accepted;
  std::string in;
  std::size_t searched = 0;  // bytes of `in` searched for the head's end
  http_request request;
  clock_type::time_point started;  // when the request's head was whole
  std::uint64_t serial = 0;        // of the request whose answer is awaited
  std::string out;
  std::size_t sent = 0;
  bool flush_pending = false;  // `out` is to be written at the end of the round
  bool close_after = false;
  int served = 0;
  std::size_t drained = 0;
  std::size_t drain_limit = drain_bytes;
  bool large_body = false;   // counted in connection_counts::large_bodies while read
  bool peer_done = false;    // the client has sent all it will (end of stream)
  std::uint32_t events = 0;  // what epoll watches for it now
  std::shared_ptr<http_reply_target> target = std::make_shared<http_reply_target>();
  // Once upgraded: what serves it, and its state.
  std::shared_ptr<http_stream_handler> stream;
  bool stream_opened = false, stream_paused = false, stream_closing = false;
};

void http_reply::send(http_response response) const {
  if (engine_ != nullptr && target_) engine_->deliver(*this, std::move(response));
}

bool http_reply::submit(std::function<void()> job) const {
  return engine_ != nullptr && engine_->submit(std::move(job));
}

http_engine::http_engine(http_limits limits, http_handlers handlers)
    : limits_(limits), handlers_(std::move(handlers)) {
  epoll_ = epoll_create1(EPOLL_CLOEXEC);
  wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (epoll_ >= 0 && wake_ >= 0) {
    epoll_event e{};
    e.events = EPOLLIN;
    e.data.u64 = 0;  // the wake descriptor; connections have ids from 1
    epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &e);
  }
  // Every descriptor of a connection is one of the process's; some are
  // kept for the sessions, the log and the libraries.
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY)
    limits_.max_connections =
        std::max(8, std::min(limits_.max_connections, static_cast<int>(files.rlim_cur) - 96));
  limits_.max_per_client = std::min(limits_.max_per_client, limits_.max_connections);
  for (int i = 0; i < std::max(1, limits_.workers); ++i)
    workers_.emplace_back([this] { worker_loop(); });
}

http_engine::~http_engine() {
  {
    std::lock_guard lock(counts_->mutex);
    std::erase(counts_->engines, this);
  }
  {
    std::lock_guard lock(jobs_mutex_);
    jobs_closed_ = true;
  }
  jobs_ready_.notify_all();
  for (auto& t : workers_) t.join();
  for (auto& slot : slots_)
    if (slot) ::close(slot->fd);
  if (listener_ >= 0) ::close(listener_);
  if (wake_ >= 0) ::close(wake_);
  if (epoll_ >= 0) ::close(epoll_);
}

int http_engine::bind(const std::string& host, int port, std::string& error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (const int failed = getaddrinfo(host.c_str(), service.c_str(), &hints, &found); failed != 0) {
    error = gai_strerror(failed);
    return -1;
  }
  error = "no address";
  for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
    const int fd =
        socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    // SO_REUSEADDR lets a new server follow one that has just ended, and
    // no more: a second server on a port in use does not start.
    const int yes = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (::bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, SOMAXCONN) != 0) {
      error = std::strerror(errno);
      ::close(fd);
      continue;
    }
    sockaddr_storage bound{};
    socklen_t size = sizeof bound;
    getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &size);
    const int actual =
        ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(bound).sin6_port
                                          : reinterpret_cast<sockaddr_in&>(bound).sin_port);
    freeaddrinfo(found);
    if (listener_ >= 0) ::close(listener_);
    listener_ = fd;
    return actual;
  }
  freeaddrinfo(found);
  return -1;
}

bool http_engine::share_listener(const http_engine& bound) {
  if (bound.listener_ < 0) return false;
  if (listener_ >= 0) ::close(listener_);
  listener_ = fcntl(bound.listener_, F_DUPFD_CLOEXEC, 0);
  // The bounds on connections hold for all the engines together.
  {
    std::lock_guard lock(counts_->mutex);
    std::erase(counts_->engines, this);
  }
  counts_ = bound.counts_;
  {
    std::lock_guard lock(counts_->mutex);
    if (counts_->engines.empty()) counts_->engines.push_back(const_cast<http_engine*>(&bound));
    counts_->engines.push_back(this);
  }
  shared_listener_ = bound.shared_listener_ = true;
  return listener_ >= 0;
}

void http_engine::stop() {
  stopping_ = true;
  const std::uint64_t one = 1;
  if (wake_ >= 0) [[maybe_unused]]
    auto ignored = ::write(wake_, &one, sizeof one);
}

void http_engine::post(std::function<void()> work) {
  {
    std::lock_guard lock(posted_mutex_);
    posted_.push_back(std::move(work));
  }
  // The event thread takes its own posts before it waits again; one wake
  // serves a burst of posts from others (the loop clears the flag first).
  if (std::this_thread::get_id() == loop_thread_) return;
  if (wake_pending_.exchange(true)) return;
  const std::uint64_t one = 1;
  [[maybe_unused]] auto ignored = ::write(wake_, &one, sizeof one);
}

bool http_engine::submit(std::function<void()> job) {
  bool wake = false;
  {
    std::lock_guard lock(jobs_mutex_);
    if (jobs_closed_ || jobs_.size() >= limits_.max_queued) return false;
    jobs_.push_back(std::move(job));
    queued_ = jobs_.size();
    // A worker that is looking for work takes it, and wakes another when
    // more wait: waking one that sleeps costs the event thread more than
    // anything else it does.
    wake = looking_ == 0;
  }
  if (wake) jobs_ready_.notify_one();
  return true;
}

// A worker that has done a job looks for the next one for a short while
// before it sleeps: under load the next one comes sooner, without a wake.
constexpr auto look_for_work = std::chrono::microseconds(50);
constexpr std::size_t most_looking = 1;

void http_engine::worker_loop() {
  std::unique_lock lock(jobs_mutex_);
  for (;;) {
    if (jobs_.empty() && !jobs_closed_ && looking_ < most_looking) {
      ++looking_;
      lock.unlock();
      const auto until = clock_type::now() + look_for_work;
      for (int i = 0; queued_.load(std::memory_order_relaxed) == 0; ++i) {
        __builtin_ia32_pause();
        if (i % 256 == 255 && clock_type::now() >= until) break;
      }
      lock.lock();
      --looking_;
    }
    jobs_ready_.wait(lock, [&] { return jobs_closed_ || !jobs_.empty(); });
    if (jobs_.empty()) return;
    std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    queued_ = jobs_.size();
    const bool more = jobs_.size() > looking_;
    lock.unlock();
    if (more) jobs_ready_.notify_one();
    try {
      job();
    } catch (...) {
      // A job answers its own request; one that throws leaves it to time out.
    }
    job = nullptr;
    lock.lock();
  }
}

// A worker writes its answer itself, as far as the socket takes it at once
// (the writing's cost is then the workers', not the event thread's); the
// event thread is told, and writes the rest. From the event thread, the
// answer is queued at once and written at the end of the round: it never
// changes a connection under the code that reads it.
void http_engine::deliver(const http_reply& reply, http_response response) {
  if (handlers_.finish) handlers_.finish(response);
  http_reply_target& t = *reply.target_;
  std::string bytes;
  std::size_t sent = 0;
  bool close_after = false;
  {
    std::lock_guard lock(t.mutex);
    if (t.serial != reply.serial_ || t.answered) return;
    t.answered = true;
    close_after = !t.keep_alive || t.last || stopping_;
    bytes = compose(response, close_after, t.minor_version, t.head_only);
    if (t.direct && t.fd >= 0 && std::this_thread::get_id() != loop_thread_) {
      while (sent < bytes.size()) {
        const ssize_t n =
            ::send(t.fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
      }
    }
    if (sent == bytes.size()) {
      // All of it went: the event thread need not be woken for this
      // answer, unless it waits for it.
      if (close_after) ::shutdown(t.fd, SHUT_WR);
      t.written = true;
      t.written_close = close_after;
      if (handlers_.log) {
        http_request logged;
        logged.method = t.method;
        logged.raw_path = t.raw_path;
        handlers_.log(logged, response.status,
                      static_cast<long>(std::chrono::duration_cast<std::chrono::microseconds>(
                                            clock_type::now() - t.started)
                                            .count()));
      }
      if (!t.loop_waiting) return;
      post([this, id = reply.connection_, serial = reply.serial_] {
        const auto found = by_id_.find(id);
        if (found == by_id_.end()) return;
        connection& c = *found->second;
        if (c.now == connection::phase::busy && c.serial == serial) end_written(c);
      });
      return;
    }
  }
  if (std::this_thread::get_id() == loop_thread_) {
    // Only queued for writing (answer_composed neither writes nor closes),
    // so that it changes no connection under the code that reads it.
    const auto found = by_id_.find(reply.connection_);
    if (found == by_id_.end()) return;
    connection& c = *found->second;
    if (c.now == connection::phase::busy && c.serial == reply.serial_)
      answer_composed(c, std::move(bytes), sent, response.status, close_after);
    return;
  }
  post([this, id = reply.connection_, serial = reply.serial_, bytes = std::move(bytes), sent,
        status = response.status, close_after]() mutable {
    const auto found = by_id_.find(id);
    if (found == by_id_.end()) return;
    connection& c = *found->second;
    if (c.now != connection::phase::busy || c.serial != serial) return;
    answer_composed(c, std::move(bytes), sent, status, close_after);
  });
}

bool http_engine::run() {
  if (listener_ < 0 || epoll_ < 0 || wake_ < 0) return false;
  if (stopping_) return true;
  loop_thread_ = std::this_thread::get_id();
  {
    epoll_event e{};
    e.events = EPOLLIN | EPOLLEXCLUSIVE;
    e.data.u64 = UINT64_MAX;  // the listener
    if (epoll_ctl(epoll_, EPOLL_CTL_ADD, listener_, &e) != 0) return false;
  }
  bool stop_begun = false;
  clock_type::time_point stop_end;
  clock_type::time_point next_sweep = clock_type::now() + sweep_every;
  epoll_event events[256];
  for (;;) {
    if (stopping_ && !stop_begun) {
      stop_begun = true;
      stop_end = clock_type::now() + limits_.stop_grace;
      epoll_ctl(epoll_, EPOLL_CTL_DEL, listener_, nullptr);
      ::close(listener_);
      listener_ = -1;
    }
    if (stop_begun) {
      // What has no answer under way goes at once; the rest when answered.
      std::vector<std::uint64_t> idle;
      for (const auto& [id, c] : by_id_)
        if (c->now != connection::phase::busy && c->now != connection::phase::writing)
          idle.push_back(id);
      for (const std::uint64_t id : idle) {
        if (connection* c = upgraded(id)) stream_farewell(*c);
        close_connection(id);
      }
      if (by_id_.empty() || clock_type::now() >= stop_end) break;
    }
    const int n = epoll_wait(epoll_, events, 256, static_cast<int>(sweep_every.count()));
    if (n < 0 && errno != EINTR) break;
    for (int i = 0; i < n; ++i) {
      const std::uint64_t tag = events[i].data.u64;
      if (tag == 0) {
        std::uint64_t count = 0;
        [[maybe_unused]] auto ignored = ::read(wake_, &count, sizeof count);
        continue;
      }
      if (tag == UINT64_MAX) {
        accept_all();
        continue;
      }
      const auto found = by_id_.find(tag);
      if (found == by_id_.end()) continue;
      connection& c = *found->second;
      if ((events[i].events & (EPOLLHUP | EPOLLERR)) != 0 &&
          (events[i].events & (EPOLLIN | EPOLLOUT)) == 0) {
        close_connection(tag);
        continue;
      }
      if ((events[i].events & EPOLLOUT) != 0) {
        on_writable(c);
        if (by_id_.count(tag) == 0) continue;
      }
      if ((events[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR)) != 0) on_readable(c);
    }
    flush_started();
    run_posted();
    if (clock_type::now() >= next_sweep) {
      check_deadlines();
      flush_started();
      next_sweep = clock_type::now() + sweep_every;
    }
    if (handlers_.round_done) {
      handlers_.round_done();
      flush_started();  // what it answered
    }
  }
  if (handlers_.round_done) handlers_.round_done();
  std::vector<std::uint64_t> all;
  for (const auto& [id, c] : by_id_) all.push_back(id);
  for (const std::uint64_t id : all) close_connection(id);
  if (listener_ >= 0) {
    ::close(listener_);
    listener_ = -1;
  }
  return true;
}

void http_engine::run_posted() {
  for (int round = 0; round < 64; ++round) {
    std::vector<std::function<void()>> work;
    wake_pending_ = false;
    {
      std::lock_guard lock(posted_mutex_);
      work.swap(posted_);
    }
    if (work.empty()) break;
    for (auto& w : work) w();
  }
  flush_started();
}

// The answers begun in this round are written in it too, as far as the
// sockets take them; the rest when epoll says they can.
void http_engine::flush_started() {
  while (!to_flush_.empty()) {
    std::vector<std::uint64_t> ids;
    ids.swap(to_flush_);
    for (const std::uint64_t id : ids) {
      const auto found = by_id_.find(id);
      if (found == by_id_.end()) continue;
      found->second->flush_pending = false;
      if (found->second->now == connection::phase::writing ||
          found->second->now == connection::phase::upgraded)
        on_writable(*found->second);
    }
  }
}

void http_engine::accept_all() {
  // Engines that share a listener take one connection each time they are
  // woken, so that a burst of connections spreads over their threads
  // instead of landing on the first one woken.
  const int batch = shared_listener_ ? 1 : 64;
  for (int round = 0; round < batch; ++round) {
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    const int fd = accept4(listener_, reinterpret_cast<sockaddr*>(&address), &size,
                           SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (errno == EMFILE || errno == ENFILE) {
        if (close_oldest_waiting("", clock_type::time_point::max())) continue;
        // No descriptor and none to free: the listener waits for a
        // connection to close instead of waking the loop again and again.
        epoll_ctl(epoll_, EPOLL_CTL_DEL, listener_, nullptr);
        listener_paused_ = true;
      }
      return;
    }
    const std::string client = address_text(address);
    if (!make_room_for(client)) {
      ::close(fd);
      continue;
    }
    // The connection goes to the engine that holds the fewest, so that the
    // engines' threads share the clients evenly.
    http_engine* target = this;
    {
      std::lock_guard lock(counts_->mutex);
      for (http_engine* e : counts_->engines)
        if (e->live_.load(std::memory_order_relaxed) <
            target->live_.load(std::memory_order_relaxed))
          target = e;
      target->live_.fetch_add(1, std::memory_order_relaxed);
    }
    if (target == this)
      adopt(fd, client);
    else
      target->post([target, fd, client] { target->adopt(fd, client); });
  }
}

void http_engine::adopt(int fd, const std::string& client) {
  const int yes = 1;
  // An answer may go out in more than one write; without this each waits
  // for the client's delayed acknowledgement.
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  auto c = std::make_unique<connection>();
  c->fd = fd;
  c->id = next_connection_++;
  c->client = client;
  c->accepted = clock_type::now();
  c->deadline = c->accepted + limits_.idle_time;
  epoll_event e{};
  e.events = EPOLLIN;
  e.data.u64 = c->id;
  if (epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &e) != 0) {
    ::close(fd);
    live_.fetch_sub(1, std::memory_order_relaxed);
    std::lock_guard lock(counts_->mutex);
    --counts_->total;
    if (const auto n = counts_->per_client.find(client);
        n != counts_->per_client.end() && --n->second == 0)
      counts_->per_client.erase(n);
    return;
  }
  c->events = EPOLLIN;
  c->target->fd = fd;
  by_id_[c->id] = c.get();
  if (slots_.size() <= static_cast<std::size_t>(fd)) slots_.resize(fd + 1);
  slots_[fd] = std::move(c);
}

// At a bound (of the client's connections, or of all), the oldest
// connection that is only reading makes room for the new one: slow or idle
// clients cannot keep others out. True when the new one may come in, and
// then it is counted.
bool http_engine::make_room_for(const std::string& client) {
  const auto count_it = [&] {  // under counts_->mutex
    ++counts_->per_client[client];
    ++counts_->total;
  };
  bool client_full = false;
  {
    std::lock_guard lock(counts_->mutex);
    const auto mine = counts_->per_client.find(client);
    client_full = mine != counts_->per_client.end() && mine->second >= limits_.max_per_client;
    if (!client_full && counts_->total < limits_.max_connections) {
      count_it();
      return true;
    }
  }
  // At the client's bound its own connections make room; at the bound of
  // all, anyone's.
  const std::string whose = client_full ? client : std::string();
  if (close_oldest_waiting(whose, clock_type::time_point::max())) {
    std::lock_guard lock(counts_->mutex);
    count_it();
    return true;
  }
  // None here: another engine that shares the bounds may hold them. Each is
  // asked to close its oldest while the bound is still passed; the new
  // connection, counted first, comes in meanwhile: a few over the bound at
  // most, never more than one an engine.
  std::vector<http_engine*> others;
  {
    std::lock_guard lock(counts_->mutex);
    const int over = client_full ? counts_->per_client[client] - limits_.max_per_client
                                 : counts_->total - limits_.max_connections;
    if (counts_->engines.size() < 2 || over + 1 >= static_cast<int>(counts_->engines.size()))
      return false;
    for (http_engine* e : counts_->engines)
      if (e != this) others.push_back(e);
    count_it();
  }
  // Only a connection that was there already may go: not one that came
  // to that engine since, with its request perhaps not yet read.
  const clock_type::time_point asked = clock_type::now();
  for (http_engine* e : others) e->post([e, whose, asked] { e->close_one_if_over(whose, asked); });
  return true;
}

// The oldest connection (of `client`, or of any when "") accepted before
// `before` that is only reading or idle, closed; false when there is none.
bool http_engine::close_oldest_waiting(const std::string& client, clock_type::time_point before) {
  for (const auto& [id, c] : by_id_) {
    if (!client.empty() && c->client != client) continue;
    if (c->accepted >= before) continue;
    if (c->now == connection::phase::busy || c->now == connection::phase::writing) continue;
    if (c->now == connection::phase::upgraded) continue;
    close_connection(id);
    return true;
  }
  return false;
}

void http_engine::close_one_if_over(const std::string& client, clock_type::time_point before) {
  {
    std::lock_guard lock(counts_->mutex);
    const auto mine = counts_->per_client.find(client);
    const bool over =
        client.empty() ? counts_->total > limits_.max_connections
                       : mine != counts_->per_client.end() && mine->second > limits_.max_per_client;
    if (!over) return;
  }
  close_oldest_waiting(client, before);
}

void http_engine::release_large_body(connection& c) {
  if (!c.large_body) return;
  c.large_body = false;
  std::lock_guard lock(counts_->mutex);
  --counts_->large_bodies;
}

void http_engine::close_connection(std::uint64_t id) {
  const auto found = by_id_.find(id);
  if (found == by_id_.end()) return;
  connection* c = found->second;
  by_id_.erase(found);
  live_.fetch_sub(1, std::memory_order_relaxed);
  release_large_body(*c);
  {
    std::lock_guard lock(counts_->mutex);
    --counts_->total;
    if (const auto n = counts_->per_client.find(c->client);
        n != counts_->per_client.end() && --n->second == 0)
      counts_->per_client.erase(n);
  }
  epoll_ctl(epoll_, EPOLL_CTL_DEL, c->fd, nullptr);
  const int fd = c->fd;
  {
    std::lock_guard lock(c->target->mutex);
    c->target->fd = -1;
    ::close(fd);
  }
  // The handler is told last, with the connection gone from every table.
  const std::shared_ptr<http_stream_handler> stream = std::move(c->stream);
  slots_[fd].reset();
  if (stream) stream->closed();
  if (listener_paused_) {
    // A descriptor is free again.
    listener_paused_ = false;
    epoll_event e{};
    e.events = EPOLLIN | EPOLLEXCLUSIVE;
    e.data.u64 = UINT64_MAX;
    if (listener_ >= 0) epoll_ctl(epoll_, EPOLL_CTL_ADD, listener_, &e);
  }
}

// Reading goes on while a request is answered (so that a connection's
// interest seldom changes), up to a bound of bytes read ahead.
void http_engine::update_interest(connection& c) {
  using phase = connection::phase;
  std::uint32_t want = 0;
  if (c.now == phase::draining ||
      (!c.peer_done && (c.now == phase::idle || c.now == phase::head || c.now == phase::body ||
                        c.in.size() < read_ahead)))
    want |= EPOLLIN;
  if (c.now == phase::upgraded && c.stream_paused) want &= ~static_cast<std::uint32_t>(EPOLLIN);
  if (c.sent < c.out.size() && !c.flush_pending) want |= EPOLLOUT;
  if (want == c.events) return;
  epoll_event e{};
  e.events = want;
  e.data.u64 = c.id;
  epoll_ctl(epoll_, EPOLL_CTL_MOD, c.fd, &e);
  c.events = want;
}

void http_engine::on_readable(connection& c) {
  using phase = connection::phase;
  if (c.now == phase::upgraded) return stream_readable(c);
  char chunk[read_chunk];
  const std::uint64_t id = c.id;
  if (c.now == phase::draining) {
    for (int i = 0; i < 16; ++i) {
      const ssize_t n = ::recv(c.fd, chunk, sizeof chunk, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      c.drained += n > 0 ? static_cast<std::size_t>(n) : 0;
      if (n <= 0 || c.drained > c.drain_limit) return close_connection(id);
    }
    return;
  }
  const bool reading = c.now == phase::idle || c.now == phase::head || c.now == phase::body;
  const ssize_t n = ::recv(c.fd, chunk, sizeof chunk, 0);
  if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return;
  if (n < 0) return close_connection(id);
  if (n == 0) {
    // A client that goes away mid-request gets no answer; one that has
    // sent its requests and shut its side gets their answers.
    if (reading) return close_connection(id);
    c.peer_done = true;
    if (c.now == phase::busy) end_written(c);
    if (by_id_.count(id) > 0) update_interest(c);
    return;
  }
  c.in.append(chunk, static_cast<std::size_t>(n));
  if (reading) return advance(c);
  if (c.now == phase::busy) end_written(c);
  if (by_id_.count(id) > 0) update_interest(c);
}

// A request whose answer a worker wrote whole ends here; one whose answer
// is still to come is marked as waited for, so that its worker tells.
bool http_engine::end_written(connection& c) {
  using phase = connection::phase;
  bool close_after = false;
  {
    std::lock_guard lock(c.target->mutex);
    if (!c.target->written) {
      c.target->loop_waiting = true;
      return false;
    }
    c.target->written = false;
    close_after = c.target->written_close;
  }
  c.out.clear();
  c.sent = 0;
  if (close_after) {
    c.now = phase::draining;
    c.deadline = clock_type::now() + drain_time;
    update_interest(c);
    return true;
  }
  ++c.served;
  c.now = phase::idle;
  c.deadline = clock_type::now() + limits_.idle_time;
  advance(c);
  return true;
}

// Reads as far as the buffer allows: a whole head, then a whole body, then
// the handler.
void http_engine::advance(connection& c) {
  using phase = connection::phase;
  const auto now = clock_type::now();
  if (c.now == phase::idle) {
    if (c.in.empty() && c.peer_done) return close_connection(c.id);
    if (c.in.empty()) return update_interest(c);
    c.now = phase::head;
    c.deadline = now + limits_.head_time;
    c.request = {};
    c.searched = 0;
  }
  if (c.now == phase::head) {
    const auto end = find_head_end(c.in, c.searched);
    if (!end && c.peer_done) return close_connection(c.id);
    if (!end) {
      c.searched = c.in.size();
      if (const auto bad = check_partial_head(c.in, limits_.head)) {
        c.started = now;
        return refuse(c, bad->status, bad->message);
      }
      return update_interest(c);
    }
    c.started = now;
    if (const auto bad =
            parse_head(std::string_view(c.in).substr(0, *end), limits_.head, c.request))
      return refuse(c, bad->status, bad->message);
    c.in.erase(0, *end);
    const std::string& m = c.request.method;
    if (!c.request.has_content_length && (m == "POST" || m == "PUT" || m == "PATCH"))
      return refuse(c, 411, "cal Content-Length");
    // Admission first: it may hold the route to a smaller bound than the
    // engine's, and say so.
    if (handlers_.admit) {
      if (auto answer = handlers_.admit(c.request)) {
        c.now = phase::busy;
        if (c.request.content_length <= drain_body_bytes)
          c.drain_limit = drain_bytes + static_cast<std::size_t>(c.request.content_length);
        // A body that is not read cannot be told from the next request.
        return start_answer(c, std::move(*answer),
                            !c.request.keep_alive || c.request.content_length > 0);
      }
    }
    if (c.request.content_length > limits_.max_body)
      return refuse(
          c, 413,
          "el cos de la petició passa de " + std::to_string(limits_.max_body >> 10) + " KB");
    if (c.request.content_length > default_max_body) {
      std::lock_guard lock(counts_->mutex);
      if (counts_->large_bodies >= limits_.max_large_bodies)
        return refuse(c, 503, "massa cossos grans alhora: torna-ho a provar d'aquí a poc");
      ++counts_->large_bodies;
      c.large_body = true;
    }
    c.now = phase::body;
    c.deadline = now + limits_.body_time;
    if (c.request.expects_continue && c.request.content_length > c.in.size())
      c.out = "HTTP/1.1 100 Continue\r\n\r\n";
  }
  if (c.now == phase::body) {
    if (c.in.size() < c.request.content_length && c.peer_done) return close_connection(c.id);
    if (c.in.size() < c.request.content_length) return update_interest(c);
    const auto length = static_cast<std::size_t>(c.request.content_length);
    c.request.body = c.in.substr(0, length);
    c.in.erase(0, length);
    release_large_body(c);
    c.now = phase::busy;
    c.serial = next_serial.fetch_add(1);
    {
      http_reply_target& t = *c.target;
      std::lock_guard lock(t.mutex);
      t.serial = c.serial;
      t.answered = false;
      t.direct = c.out.empty();
      t.head_only = c.request.method == "HEAD";
      t.keep_alive = c.request.keep_alive;
      t.last = c.served + 1 >= limits_.max_requests_per_connection;
      t.minor_version = c.request.minor_version;
      t.method = c.request.method;
      t.raw_path = c.request.raw_path;
      t.started = c.started;
      t.written = false;
      // With the next request read already, the event thread waits.
      t.loop_waiting = !c.in.empty() || c.peer_done;
    }
    update_interest(c);
    try {
      handlers_.handle(c.request, http_reply(this, c.id, c.serial, c.target));
    } catch (...) {
      if (c.now == phase::busy) refuse(c, 500, "error intern");
    }
  }
}

void http_engine::refuse(connection& c, int status, const std::string& message) {
  if (c.request.has_content_length && c.request.content_length <= drain_body_bytes)
    c.drain_limit = drain_bytes + static_cast<std::size_t>(c.request.content_length);
  c.now = connection::phase::busy;
  start_answer(c, handlers_.error(status, message), true);
}

std::string http_engine::compose(http_response& response, bool close_after, int minor_version,
                                 bool head_only) const {
  // One allocation for the whole answer.
  std::size_t size = 128 + response.content_type.size() + response.fixed_headers.size() +
                     (head_only ? 0 : response.body.size());
  for (const auto& [name, value] : response.headers) size += name.size() + value.size() + 4;
  std::string out;
  out.reserve(size);
  char number[24];
  const auto append_number = [&](long long n) {
    const int length = std::snprintf(number, sizeof number, "%lld", n);
    out.append(number, static_cast<std::size_t>(length));
  };
  out += "HTTP/1.1 ";
  append_number(response.status);
  out += ' ';
  out += reason_phrase(response.status);
  out += "\r\n";
  if (!response.content_type.empty()) {
    out += "Content-Type: ";
    out += response.content_type;
    out += "\r\n";
  }
  out += "Content-Length: ";
  append_number(static_cast<long long>(response.body.size()));
  out += "\r\n";
  for (const auto& [name, value] : response.headers) {
    out += name;
    out += ": ";
    out += value;
    out += "\r\n";
  }
  out += response.fixed_headers;
  if (close_after)
    out += "Connection: close\r\n";
  else if (minor_version == 0)
    out += "Connection: keep-alive\r\n";
  out += "\r\n";
  if (!head_only) out += response.body;
  return out;
}

// An answer of the event thread's own (a refusal, or one at the head).
void http_engine::start_answer(connection& c, http_response response, bool close_after) {
  if (handlers_.finish) handlers_.finish(response);
  close_after = close_after || stopping_ || c.served + 1 >= limits_.max_requests_per_connection;
  {
    // No worker may answer this request any more.
    std::lock_guard lock(c.target->mutex);
    c.target->answered = true;
  }
  answer_composed(
      c, compose(response, close_after, c.request.minor_version, c.request.method == "HEAD"), 0,
      response.status, close_after);
}

// The answer, `sent` bytes of it written already, is the connection's to
// write now.
void http_engine::answer_composed(connection& c, std::string bytes, std::size_t sent, int status,
                                  bool close_after) {
  c.close_after = close_after;
  if (c.sent < c.out.size()) {
    // A 100 Continue not yet written goes first (nothing was written directly).
    c.out = c.out.substr(c.sent) + bytes;
    c.sent = 0;
  } else {
    c.out = std::move(bytes);
    c.sent = sent;
  }
  c.now = connection::phase::writing;
  c.deadline = clock_type::now() + limits_.write_time;
  // Written at the end of this round (flush_started), which sets the interest.
  c.flush_pending = true;
  to_flush_.push_back(c.id);
  if (handlers_.log)
    handlers_.log(c.request, status,
                  static_cast<long>(std::chrono::duration_cast<std::chrono::microseconds>(
                                        clock_type::now() - c.started)
                                        .count()));
}

void http_engine::on_writable(connection& c) {
  using phase = connection::phase;
  const std::uint64_t id = c.id;
  while (c.sent < c.out.size()) {
    const ssize_t n = ::send(c.fd, c.out.data() + c.sent, c.out.size() - c.sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return update_interest(c);
    if (n <= 0) return close_connection(id);
    c.sent += static_cast<std::size_t>(n);
  }
  c.out.clear();
  c.sent = 0;
  if (c.now == phase::upgraded) return stream_drained(c);
  if (c.now != phase::writing) return update_interest(c);
  if (c.close_after) {
    ::shutdown(c.fd, SHUT_WR);
    c.now = phase::draining;
    c.deadline = clock_type::now() + drain_time;
    return update_interest(c);
  }
  ++c.served;
  c.now = phase::idle;
  c.deadline = clock_type::now() + limits_.idle_time;
  advance(c);
}

void http_engine::check_deadlines() {
  using phase = connection::phase;
  const auto now = clock_type::now();
  std::vector<std::uint64_t> late, busy, streams;
  for (const auto& [id, c] : by_id_) {
    if (c->now == phase::upgraded) {
      if (now >= c->deadline) (c->stream_closing ? late : streams).push_back(id);
    } else if (c->now == phase::busy)
      busy.push_back(id);
    else if (now >= c->deadline)
      late.push_back(id);
  }
  // Answers that workers wrote whole, on connections that said nothing since.
  for (const std::uint64_t id : busy)
    if (const auto found = by_id_.find(id); found != by_id_.end()) end_written(*found->second);
  for (const std::uint64_t id : streams)
    if (connection* c = upgraded(id)) stream_deadline(*c);
  for (const std::uint64_t id : late) {
    const auto found = by_id_.find(id);
    if (found == by_id_.end()) continue;
    connection& c = *found->second;
    if (c.now == phase::head || c.now == phase::body) {
      // The whole request had its time; it is told so and the connection ends.
      c.started = now;
      refuse(c, 408, "la petició ha trigat massa");
    } else {
      close_connection(id);
    }
  }
}

// ---------------------------------------------- upgraded connections

bool http_reply::upgrade(const std::vector<std::pair<std::string, std::string>>& headers,
                         std::shared_ptr<http_stream_handler> handler) const {
  return engine_ != nullptr && handler && engine_->upgrade(*this, headers, std::move(handler));
}

bool http_engine::upgrade(const http_reply& reply,
                          const std::vector<std::pair<std::string, std::string>>& headers,
                          std::shared_ptr<http_stream_handler> handler) {
  if (std::this_thread::get_id() != loop_thread_ || stopping_) return false;
  const auto found = by_id_.find(reply.connection_);
  if (found == by_id_.end()) return false;
  connection& c = *found->second;
  if (c.now != connection::phase::busy || c.serial != reply.serial_ || !c.out.empty()) return false;
  {
    std::lock_guard lock(c.target->mutex);
    if (c.target->answered) return false;
    c.target->answered = true;
  }
  std::string head = "HTTP/1.1 101 Switching Protocols\r\n";
  for (const auto& [name, value] : headers) head += name + ": " + value + "\r\n";
  head += "\r\n";
  if (handlers_.log)
    handlers_.log(c.request, 101,
                  static_cast<long>(std::chrono::duration_cast<std::chrono::microseconds>(
                                        clock_type::now() - c.started)
                                        .count()));
  c.now = connection::phase::upgraded;
  c.deadline = clock_type::time_point::max();
  c.stream = std::move(handler);
  c.out = std::move(head);
  c.sent = 0;
  c.flush_pending = true;
  to_flush_.push_back(c.id);
  // The handler begins once the code that read the request is done with
  // the connection, with what the client sent after its head.
  post([this, id = c.id] {
    connection* u = upgraded(id);
    if (u == nullptr) return;
    const std::shared_ptr<http_stream_handler> keep = u->stream;
    http_stream stream(this, id);
    u->stream_opened = true;
    keep->opened(stream);
    u = upgraded(id);
    if (u == nullptr || u->in.empty()) return;
    std::string early;
    early.swap(u->in);
    keep->received(stream, early);
  });
  return true;
}

http_engine::connection* http_engine::upgraded(std::uint64_t id) const {
  const auto found = by_id_.find(id);
  return found != by_id_.end() && found->second->now == connection::phase::upgraded &&
                 found->second->stream && !found->second->stream_closing
             ? found->second
             : nullptr;
}

void http_engine::stream_readable(connection& c) {
  char chunk[read_chunk];
  const std::uint64_t id = c.id;
  const ssize_t n = ::recv(c.fd, chunk, sizeof chunk, 0);
  if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return;
  // A client that goes without its protocol's goodbye has gone all the same.
  if (n <= 0) return close_connection(id);
  if (c.stream_closing) return;
  if (!c.stream_opened) {
    c.in.append(chunk, static_cast<std::size_t>(n));
    return;
  }
  const std::shared_ptr<http_stream_handler> keep = c.stream;
  http_stream stream(this, id);
  keep->received(stream, std::string_view(chunk, static_cast<std::size_t>(n)));
}

void http_engine::stream_drained(connection& c) {
  if (c.stream_closing) {
    ::shutdown(c.fd, SHUT_WR);
    c.now = connection::phase::draining;
    c.deadline = clock_type::now() + drain_time;
    return update_interest(c);
  }
  if (!c.stream_opened) return update_interest(c);
  const std::uint64_t id = c.id;
  const std::shared_ptr<http_stream_handler> keep = c.stream;
  http_stream stream(this, id);
  keep->drained(stream);
  if (connection* u = upgraded(id)) update_interest(*u);
}

void http_engine::stream_deadline(connection& c) {
  c.deadline = clock_type::time_point::max();
  const std::shared_ptr<http_stream_handler> keep = c.stream;
  http_stream stream(this, c.id);
  keep->deadline(stream);
}

void http_engine::stream_farewell(connection& c) {
  const std::string last = c.stream->farewell();
  if (!last.empty() && c.sent == c.out.size()) [[maybe_unused]]
    auto ignored = ::send(c.fd, last.data(), last.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

bool http_stream::is_open() const {
  return engine_ != nullptr && engine_->upgraded(connection_) != nullptr;
}

void http_stream::write(std::string_view bytes) const {
  http_engine::connection* c = engine_ ? engine_->upgraded(connection_) : nullptr;
  if (c == nullptr || bytes.empty()) return;
  if (c->sent > 0 && c->sent == c->out.size()) {
    c->out.clear();
    c->sent = 0;
  }
  c->out += bytes;
  // Written at the end of the round, as an answer is.
  if (!c->flush_pending) {
    c->flush_pending = true;
    engine_->to_flush_.push_back(c->id);
  }
}

std::size_t http_stream::unsent() const {
  const http_engine::connection* c = engine_ ? engine_->upgraded(connection_) : nullptr;
  return c == nullptr ? 0 : c->out.size() - c->sent;
}

void http_stream::limit_send_buffer(int bytes) const {
  if (const http_engine::connection* c = engine_ ? engine_->upgraded(connection_) : nullptr)
    setsockopt(c->fd, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes);
}

void http_stream::pause_reading(bool paused) const {
  http_engine::connection* c = engine_ ? engine_->upgraded(connection_) : nullptr;
  if (c == nullptr || c->stream_paused == paused) return;
  c->stream_paused = paused;
  engine_->update_interest(*c);
}

void http_stream::set_deadline(std::chrono::steady_clock::time_point when) const {
  if (http_engine::connection* c = engine_ ? engine_->upgraded(connection_) : nullptr)
    c->deadline = when;
}

void http_stream::close_after_writing() const {
  http_engine::connection* c = engine_ ? engine_->upgraded(connection_) : nullptr;
  if (c == nullptr) return;
  c->stream_closing = true;
  c->stream_paused = false;
  c->deadline = http_engine::clock_type::now() + engine_->limits_.write_time;
  if (c->sent == c->out.size() && !c->flush_pending) engine_->stream_drained(*c);
}

void http_stream::close() const {
  if (engine_ != nullptr && engine_->upgraded(connection_) != nullptr)
    engine_->close_connection(connection_);
}

void http_stream::post(std::function<void(http_stream&)> work) const {
  if (engine_ == nullptr) return;
  engine_->post([engine = engine_, id = connection_, work = std::move(work)] {
    const http_engine::connection* c = engine->upgraded(id);
    if (c == nullptr) return;
    const std::shared_ptr<http_stream_handler> keep = c->stream;
    http_stream stream(engine, id);
    work(stream);
  });
}

bool http_stream::submit(std::function<void()> job) const {
  return engine_ != nullptr && engine_->submit(std::move(job));
}

}  // namespace zv
