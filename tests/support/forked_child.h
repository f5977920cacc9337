#pragma once
// A piece of a test run in a forked child process, so that what it changes
// about the process (its user, its limits, its disk) stays there, and a
// piece that hangs can be stopped. The child fills one plain struct and
// sends it back through a pipe; a child that has not answered by the
// deadline is killed and its outcome is the struct as default-made.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <type_traits>

namespace zv::testing {

template <typename Outcome, typename Body>
Outcome run_in_forked_child(Body body, std::chrono::milliseconds deadline) {
  static_assert(std::is_trivially_copyable_v<Outcome>);
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipe_ends[0]);
    Outcome out{};
    body(out);
    [[maybe_unused]] const auto written = ::write(pipe_ends[1], &out, sizeof out);
    ::_exit(0);
  }
  ::close(pipe_ends[1]);
  Outcome out{};
  pollfd ready{pipe_ends[0], POLLIN, 0};
  if (pid < 0 || ::poll(&ready, 1, static_cast<int>(deadline.count())) != 1 ||
      ::read(pipe_ends[0], &out, sizeof out) != static_cast<ssize_t>(sizeof out))
    out = {};
  ::close(pipe_ends[0]);
  if (pid > 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  return out;
}

}  // namespace zv::testing
