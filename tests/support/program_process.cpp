/*
 * Starts the program under test in a child process, feeds it input and collects how it ended and
 * what it wrote. The constructor forks, and the child arranges its descriptors, limits and user
 * before it executes the program. Output goes to two in-memory files, so the child cannot block on
 * a full pipe while nobody reads, and wait reads them back after the end. With a pipe as input,
 * feed comes before wait, since closing the pipe is what ends the input.
 */
#include "support/program_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zv::testing {
namespace {

std::string read_back(int fd) {
  std::string text;
  char piece[1 << 14];
  off_t at = 0;
  // The child's descriptors share their file offset with these, so pread is used: it reads from
  // the start without moving the place where the child writes.
  for (ssize_t n; (n = ::pread(fd, piece, sizeof piece, at)) > 0; at += n)
    text.append(piece, static_cast<std::size_t>(n));
  return text;
}

[[noreturn]] void child(const process_setup& setup, pid_t test_program, int input, int out,
                        int err) {
  // Killed with the test program, however that ends: no process of a test
  // outlives it (getppid sees a parent that ended before the request).
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != test_program) ::_exit(127);
  ::dup2(out, STDOUT_FILENO);
  ::dup2(err, STDERR_FILENO);
  // The cases fall through on purpose: a file that cannot be opened leaves input negative and is
  // replaced by the null device, and each of the three ends at the same dup2.
  switch (setup.in) {
    case process_setup::input::closed:
      ::close(STDIN_FILENO);
      break;
    case process_setup::input::file:
      input = ::open(setup.input_path.c_str(), O_RDONLY);
      [[fallthrough]];
    case process_setup::input::null_device:
      if (input < 0) input = ::open("/dev/null", O_RDONLY);
      [[fallthrough]];
    case process_setup::input::pipe:
      ::dup2(input, STDIN_FILENO);
      break;
  }
  if (setup.address_space > 0) {
    const rlimit limit{setup.address_space, setup.address_space};
    ::setrlimit(RLIMIT_AS, &limit);
  }
  // setpriv runs the words after its options as the command, so the program's name follows them.
  // Without root the request is ignored and the program runs as the current user.
  std::vector<std::string> words;
  if (setup.as_other_user && ::geteuid() == 0)
    words = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
  words.push_back(ZV_BINARY);
  words.insert(words.end(), setup.args.begin(), setup.args.end());
  std::vector<char*> argv;
  // These pointers lead into the strings of words, which must not change from here on.
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  ::execvp(argv[0], argv.data());
  ::_exit(127);
}

}  // namespace

program_process::program_process(const process_setup& setup) {
  out_ = ::memfd_create("out", MFD_CLOEXEC);
  err_ = ::memfd_create("err", MFD_CLOEXEC);
  int pipe_ends[2] = {-1, -1};
  // Close-on-exec matters for the write end: if the program inherited it, it would never see its
  // input end.
  if (setup.in == process_setup::input::pipe && ::pipe2(pipe_ends, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");
  const pid_t test_program = ::getpid();
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) child(setup, test_program, pipe_ends[0], out_, err_);
  if (pipe_ends[0] >= 0) ::close(pipe_ends[0]);
  input_ = pipe_ends[1];
}

program_process::~program_process() {
  // After a wait the number may belong to another process, so it must not be signalled again.
  if (!waited_ && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  for (const int fd : {input_, out_, err_})
    if (fd >= 0) ::close(fd);
}

// Empty bytes just close the pipe. A write blocks while the pipe is full, and no deadline applies
// here.
void program_process::feed(const std::string& bytes) {
  const struct sigaction ignore {};
  struct sigaction saved {};
  struct sigaction quiet = ignore;
  quiet.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &quiet, &saved);  // a program that stopped reading
  for (std::size_t at = 0; at < bytes.size();) {
    const ssize_t n = ::write(input_, bytes.data() + at, bytes.size() - at);
    if (n < 0 && errno == EINTR) continue;
    // With SIGPIPE ignored, a closed reader shows up as a failed write; the remaining bytes are
    // dropped.
    if (n <= 0) break;
    at += static_cast<std::size_t>(n);
  }
  ::sigaction(SIGPIPE, &saved, nullptr);
  ::close(input_);
  input_ = -1;
}

process_outcome program_process::wait(std::chrono::milliseconds deadline) {
  process_outcome outcome;
  const auto end = std::chrono::steady_clock::now() + deadline;
  int status = 0;
  // The process's descriptor becomes readable when it ends.
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
  for (;;) {
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) break;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      outcome.timed_out = true;
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      break;
    }
    // Without a pidfd, poll gets no descriptors and simply sleeps. The 10 ms cap keeps waitpid
    // checking: 25 ms left means waits of at most 10, 10 and 5.
    pollfd ended{pidfd, POLLIN, 0};
    ::poll(&ended, pidfd >= 0 ? 1 : 0, static_cast<int>(std::min<long>(left.count(), 10)));
  }
  if (pidfd >= 0) ::close(pidfd);
  waited_ = true;
  outcome.exited = WIFEXITED(status);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status);
  outcome.out = read_back(out_);
  outcome.err = read_back(err_);
  return outcome;
}

process_outcome run_process(const process_setup& setup, std::chrono::milliseconds deadline) {
  program_process p(setup);
  // Otherwise the write end would stay open and a program reading its input would hang until the
  // deadline.
  if (setup.in == process_setup::input::pipe) p.feed("");
  return p.wait(deadline);
}

bool reading_standard_input(pid_t pid) {
  // The system call it waits in, and its first argument: read (0) of 0x0.
  std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
  // A process that is not blocked shows the single word "running", so the second read fails and
  // the answer is false.
  std::string number, first;
  return static_cast<bool>(in >> number >> first) && number == "0" && first == "0x0";
}

}  // namespace zv::testing
