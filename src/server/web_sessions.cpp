#include "server/web_sessions.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <fstream>
#include <iterator>
#include <random>

#include "base/errors.h"
#include "base/file_writer.h"
#include "base/files.h"
#include "server/marked_folder.h"
#include "service/file_names.h"
#include "terminal/pipe_terminal.h"

namespace zv {

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

struct session_pool::session {
  std::string id;
  pid_t pid = -1;
  int fd = -1;
  std::unique_ptr<marked_folder> folder;  // removed with the session
  std::thread reader;

  std::mutex mutex;  // guards what follows
  std::condition_variable changed;
  session_view view;
  struct watcher {
    uint64_t token, seen;
    std::function<void(const session_view&)> changed;
  };
  std::vector<watcher> watchers;
  uint64_t watches_made = 0;
  clock_type::time_point last_key;
  std::optional<clock_type::time_point> leave_by;  // its page went: then it ends
  bool stopping = false;
  std::optional<file_version> lexicon_at_start;  // of its analisis.len, as it began

  std::mutex write_mutex;  // one request's keys go out together; guards fd's closing
  bool closed = false;     // fd is closed, and its number may be another's now
};

namespace {

// 128 bits from the system's random source: a page cannot guess another's.
std::string new_session_id() {
  std::random_device random;
  static constexpr char digits[] = "0123456789abcdef";
  std::string id;
  for (int i = 0; i < 8; ++i) {
    const auto part = random();
    for (int shift = 0; shift < 16; shift += 4) id += digits[(part >> shift) & 0xF];
  }
  return id;
}

bool write_all(int fd, const uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// The child: its own process group (a Ctrl-C at the server's terminal is
// the server's to handle), the default signal mask, the socket as standard
// input and output, the session's folder as current directory, and no
// other descriptor of the server but its folder's mark, as descriptor 3:
// the child shares the server's lock on it, so that a child that outlives a
// killed server keeps its folder from the next server's cleanup until it
// ends. Only async-signal-safe calls here.
[[noreturn]] void become_session(int fd, int mark_fd, const char* folder, char* const* argv) {
  setpgid(0, 0);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  const int mark = fcntl(mark_fd, F_DUPFD, 10);  // above what the dup2s below replace
  if (mark < 0 || dup2(fd, STDIN_FILENO) < 0 || dup2(fd, STDOUT_FILENO) < 0 || dup2(mark, 3) < 0 ||
      chdir(folder) != 0)
    _exit(127);
  close_range(4, UINT_MAX, 0);
  execv(argv[0], argv);
  _exit(127);
}

}  // namespace

session_pool::session_pool(session_settings settings) : settings_(std::move(settings)) {
  reaper_ = std::thread([this] { reap_loop(); });
}

session_pool::~session_pool() { shut_down(); }

int session_pool::open_count() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(sessions_.size());
}

clock_type::time_point session_pool::now() const {
  return clock_type::now() + clock_type::duration(clock_ahead_.load());
}

session_pool::opened session_pool::open() { return open(start{}); }

session_pool::opened session_pool::open(const start& how) {
  std::unique_lock lock(mutex_);
  if (stopping_) return {"", open_error::stopping};
  const auto replaced = how.replaces.empty() ? sessions_.end() : sessions_.find(how.replaces);
  const int others = static_cast<int>(sessions_.size()) - (replaced != sessions_.end() ? 1 : 0);
  if (others >= settings_.max_sessions) return {"", open_error::full};

  auto s = std::make_shared<session>();
  s->id = new_session_id();
  // The next free name: a folder of that name that is there already may be
  // another server's (sharing --folder), and is left alone.
  std::error_code failed;
  for (int tries = 0; !s->folder; ++tries) {
    s->folder =
        marked_folder::make(settings_.folder / ("sessio-" + std::to_string(++made_)), failed);
    if (!s->folder && (failed != std::errc::file_exists || tries == 10000))
      return {"", open_error::failed};
  }
  for (const auto& [from, name] : settings_.starter_files) {
    if (how.lexicon && name == lexicon_file_name) continue;
    fs::copy_file(from, s->folder->path() / name, fs::copy_options::overwrite_existing, failed);
    if (failed) return {"", open_error::failed};
  }
  const std::string lexicon_file = (s->folder->path() / lexicon_file_name).string();
  if (how.lexicon) {
    // Created under the program's own name in the new folder (O_EXCL: it
    // never writes through whatever might stand there), every write
    // checked; a session whose file could not be written whole does not
    // start, and its folder goes with it. Not through new_file.h: its
    // registry of files to remove on a signal is not made for the workers
    // of a server, several at once.
    try {
      file_writer out(lexicon_file, file_writer::mode::create_new);
      out.write(*how.lexicon);
      out.close();
    } catch (const runtime_error&) {
      return {"", open_error::failed};
    }
  }
  s->lexicon_at_start = current_version(lexicon_file);

  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
    return {"", open_error::failed};
  std::vector<std::string> words = {settings_.program.string(), "serve", "--terminal-child"};
  words.insert(words.end(), settings_.child_arguments.begin(), settings_.child_arguments.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const std::string folder = s->folder->path().string();
  const pid_t pid = fork();
  if (pid == 0) become_session(pair[1], s->folder->lock_fd(), folder.c_str(), argv.data());
  ::close(pair[1]);
  if (pid < 0) {
    ::close(pair[0]);
    return {"", open_error::failed};
  }
  s->pid = pid;
  s->fd = pair[0];
  s->last_key = now();
  s->reader = std::thread([s] {
    // Frames and bells from the child, until it ends.
    std::string buffer;
    char chunk[8192];
    for (;;) {
      const ssize_t n = ::read(s->fd, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      buffer.append(chunk, static_cast<std::size_t>(n));
      std::size_t used = 0;
      bool bad = false;
      std::lock_guard view_lock(s->mutex);
      while (used < buffer.size()) {
        if (buffer[used] == 'B') {
          ++s->view.bells;
          ++s->view.version;
          ++used;
        } else if (buffer[used] == 'S') {
          if (buffer.size() - used < pipe_frame_size) break;
          if (!decode_frame(std::string_view(buffer).substr(used, pipe_frame_size), s->view.cells,
                            s->view.cursor_row, s->view.cursor_column))
            bad = true;
          ++s->view.version;
          used += pipe_frame_size;
        } else {
          bad = true;
          break;
        }
      }
      buffer.erase(0, used);
      s->changed.notify_all();
      call_watchers(*s);
      // A child that talks nonsense is ended like one that crashed.
      if (bad) {
        kill(s->pid, SIGKILL);
        break;
      }
    }
    int status = 0;
    while (waitpid(s->pid, &status, 0) < 0 && errno == EINTR) {
    }
    std::lock_guard view_lock(s->mutex);
    s->view.ended = true;
    ++s->view.version;
    s->changed.notify_all();
    call_watchers(*s);
  });
  sessions_.emplace(s->id, s);
  std::shared_ptr<session> old;
  if (replaced != sessions_.end()) {
    old = replaced->second;
    sessions_.erase(replaced);
  }
  lock.unlock();
  if (old) end_session(old);
  return {s->id, open_error::failed};
}

std::shared_ptr<session_pool::session> session_pool::find(const std::string& id) {
  std::lock_guard lock(mutex_);
  const auto found = sessions_.find(id);
  return found == sessions_.end() ? nullptr : found->second;
}

std::optional<std::string> session_pool::lexicon_bytes(const std::string& id) {
  const auto s = find(id);
  if (!s) return std::nullopt;
  fs::path file;
  {
    // The folder goes only after `closed` is set, under this lock.
    std::lock_guard lock(s->write_mutex);
    if (s->closed || !s->folder) return std::nullopt;
    file = s->folder->path() / "analisis.len";
  }
  // The program saves through a new file put in place whole, so the file
  // read is always one saved state or the other; a folder removed since
  // gives no file.
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

std::optional<bool> session_pool::lexicon_changed(const std::string& id) {
  const auto s = find(id);
  if (!s) return std::nullopt;
  std::string file;
  {
    std::lock_guard lock(s->write_mutex);
    if (s->closed || !s->folder) return std::nullopt;
    file = (s->folder->path() / lexicon_file_name).string();
  }
  return current_version(file) != s->lexicon_at_start;
}

bool session_pool::send(const std::string& id, const std::vector<uint8_t>& codes) {
  const auto s = find(id);
  if (!s) return false;
  {
    std::lock_guard lock(s->mutex);
    if (s->view.ended) return false;
    s->last_key = now();
  }
  std::lock_guard lock(s->write_mutex);
  return !s->closed && write_all(s->fd, codes.data(), codes.size());
}

std::optional<session_view> session_pool::view(const std::string& id, uint64_t seen,
                                               std::chrono::milliseconds wait) {
  const auto s = find(id);
  if (!s) return std::nullopt;
  std::unique_lock lock(s->mutex);
  s->leave_by.reset();
  s->changed.wait_for(lock, wait,
                      [&] { return s->view.version > seen || s->view.ended || s->stopping; });
  return s->view;
}

session_pool::watch_result session_pool::watch(const std::string& id, uint64_t seen,
                                               std::function<void(const session_view&)> changed) {
  const auto s = find(id);
  if (!s) return {};
  std::lock_guard lock(s->mutex);
  s->leave_by.reset();
  if (s->view.version > seen || s->view.ended || s->stopping) return {true, s->view, 0};
  const uint64_t token = ++s->watches_made;
  s->watchers.push_back({token, seen, std::move(changed)});
  return {true, std::nullopt, token};
}

std::optional<session_view> session_pool::stop_watching(const std::string& id, uint64_t token) {
  const auto s = find(id);
  if (!s) return std::nullopt;
  std::lock_guard lock(s->mutex);
  std::erase_if(s->watchers, [&](const session::watcher& w) { return w.token == token; });
  return s->view;
}

bool session_pool::leave_soon(const std::string& id) {
  const auto s = find(id);
  if (!s) return false;
  std::lock_guard lock(s->mutex);
  s->leave_by = now() + settings_.page_leaving;
  return true;
}

bool session_pool::is_open(const std::string& id) const {
  std::lock_guard lock(mutex_);
  return sessions_.count(id) > 0;
}

// With the session's mutex held: the watches that the screen now answers.
void session_pool::call_watchers(session& s) {
  std::vector<session::watcher> keep;
  for (auto& w : s.watchers) {
    if (s.view.version > w.seen || s.view.ended || s.stopping) {
      w.changed(s.view);
    } else {
      keep.push_back(std::move(w));
    }
  }
  s.watchers.swap(keep);
}

void session_pool::close(const std::string& id) {
  std::shared_ptr<session> s;
  {
    std::lock_guard lock(mutex_);
    const auto found = sessions_.find(id);
    if (found == sessions_.end()) return;
    s = found->second;
    sessions_.erase(found);
  }
  end_session(s);
}

// The child reads end of input at its next key wait and ends; one that
// does not (it may be deep in some work) is killed after a short wait.
void session_pool::end_session(const std::shared_ptr<session>& s) {
  {
    std::unique_lock lock(s->mutex);
    s->stopping = true;
    s->changed.notify_all();
    call_watchers(*s);
    ::shutdown(s->fd, SHUT_WR);
    if (!s->changed.wait_for(lock, std::chrono::seconds(2), [&] { return s->view.ended; }))
      kill(s->pid, SIGKILL);
  }
  if (s->reader.joinable()) s->reader.join();
  {
    // A request that found the session before it ended may still be about
    // to write its keys.
    std::lock_guard lock(s->write_mutex);
    s->closed = true;
    ::close(s->fd);
  }
  s->folder.reset();
}

std::vector<std::shared_ptr<session_pool::session>> session_pool::take_ended() {
  const auto at = now();
  std::vector<std::shared_ptr<session>> done;
  for (auto it = sessions_.begin(); it != sessions_.end();) {
    bool over = false;
    {
      std::lock_guard view_lock(it->second->mutex);
      over = it->second->view.ended || at - it->second->last_key > settings_.idle_limit ||
             (it->second->leave_by && at > *it->second->leave_by);
    }
    if (over) {
      done.push_back(it->second);
      it = sessions_.erase(it);
    } else {
      ++it;
    }
  }
  return done;
}

void session_pool::reap_loop() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    reaper_wake_.wait_for(lock, std::chrono::milliseconds(200));
    if (stopping_) break;
    const auto done = take_ended();
    lock.unlock();
    for (const auto& s : done) end_session(s);
    lock.lock();
  }
}

bool session_pool::advance_clock(std::chrono::seconds by) {
  if (!settings_.adjustable_clock) return false;
  std::vector<std::shared_ptr<session>> done;
  {
    std::lock_guard lock(mutex_);
    clock_ahead_ += std::chrono::duration_cast<clock_type::duration>(by).count();
    done = take_ended();
  }
  for (const auto& s : done) end_session(s);
  return true;
}

void session_pool::shut_down() {
  std::vector<std::shared_ptr<session>> all;
  {
    std::lock_guard lock(mutex_);
    if (stopping_ && !reaper_.joinable()) return;
    stopping_ = true;
    for (auto& [id, s] : sessions_) all.push_back(s);
    sessions_.clear();
  }
  reaper_wake_.notify_all();
  if (reaper_.joinable()) reaper_.join();
  for (const auto& s : all) end_session(s);
}

}  // namespace zv
