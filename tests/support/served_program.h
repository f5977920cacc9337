#pragma once
// `zorvalen serve` run as a child process for tests, on a free port (of
// 127.0.0.1 unless ARGS give a --host), with its access log kept in a
// file. The destructor ends it with SIGTERM (SIGKILL after a bounded wait);
// a test program that ends without it (killed, aborted) takes the server
// with it: the child is killed when the thread that started it ends, so a
// served_program lives in the thread that makes it.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zv::testing {

class served_program {
 public:
  // Starts `program serve --port 0 ARGS...` (without "--port 0" when ARGS
  // name a port) in `folder` and waits (up to 20 s) for the address it
  // prints. Throws when it does not come.
  served_program(const std::string& program, const std::filesystem::path& folder,
                 const std::vector<std::string>& args);
  ~served_program();
  served_program(const served_program&) = delete;
  served_program& operator=(const served_program&) = delete;

  int port() const { return port_; }
  // The first line it printed, "ZORVALEN: http://HOST:PORT/".
  const std::string& first_line() const { return first_line_; }
  pid_t pid() const { return pid_; }
  void signal(int number) const;
  // Waits for the process to end: its exit status, or nullopt when it has
  // not ended (or ended by a signal) within `limit`.
  std::optional<int> wait_exit(std::chrono::milliseconds limit);
  // Ends the server with SIGTERM unless it has ended already: its exit
  // status (nullopt when it was ended by a signal or did not end).
  std::optional<int> stop();
  // The access log and other messages written so far.
  std::string log() const;

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  std::string first_line_;
  bool reaped_ = false;
  std::optional<int> status_;
  std::filesystem::path log_path_;
};

// Waits until `done` holds, checking every few milliseconds, at most `limit`.
template <typename F>
bool eventually(F done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace zv::testing
