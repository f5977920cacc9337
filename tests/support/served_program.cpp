/*
 * Starts a server as a child process, learns its port from the first line it prints, and ends it.
 * The constructor forks, points the child's standard output at a pipe and its standard error at a
 * log file, and reads the pipe until a newline comes. The destructor calls stop, which sends
 * SIGTERM, then SIGKILL if needed, and lets wait_exit collect the process. reaped_ ties these
 * together: once it is set, the process number is not signalled or waited for again.
 */
#include "support/served_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace zv::testing {

served_program::served_program(const std::string& program, const std::filesystem::path& folder,
                               const std::vector<std::string>& args) {
  log_path_ = folder / "serve.log";
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe failed");
  std::vector<std::string> argv_text = {program, "serve"};
  if (std::find(args.begin(), args.end(), "--port") == args.end())
    argv_text.insert(argv_text.end(), {"--port", "0"});
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  // execv needs a list ended by a null pointer. The pointers lead into argv_text, which must not
  // change from here on.
  std::vector<char*> argv;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  // Made before the fork, so that the child only makes system calls until execv.
  const std::string folder_text = folder.string(), log_text = log_path_.string();
  const pid_t test_program = getpid();
  pid_ = fork();
  if (pid_ == 0) {
    // The server dies with the test program, however that ends (a failed
    // ASSERT, an exception, killed at ctest's timeout): none is left
    // running. A parent that ended before the request was made is seen
    // by getppid.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != test_program) _exit(127);
    const int log = open(log_text.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (log < 0 || dup2(out[1], STDOUT_FILENO) < 0 || dup2(log, STDERR_FILENO) < 0 ||
        chdir(folder_text.c_str()) != 0)
      _exit(127);
    close(out[0]);
    execv(argv[0], argv.data());
    _exit(127);
  }
  // With the parent's copy of the write end closed, a child that dies early gives end of file
  // instead of a 20 second wait.
  close(out[1]);
  if (pid_ < 0) throw std::runtime_error("fork failed");
  // The first line is "ZORVALEN: http://127.0.0.1:PORT/", or another host's.
  std::string line;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
    pollfd p{out[0], POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buffer[256];
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    line.append(buffer, static_cast<std::size_t>(n));
  }
  close(out[0]);
  std::smatch m;
  first_line_ = line.substr(0, line.find('\n'));
  if (!std::regex_search(first_line_, m, std::regex(R"(ZORVALEN: http://(\S+):(\d+)/)"))) {
    // The destructor does not run when the constructor throws, so the child is killed and
    // collected here.
    signal(SIGKILL);
    wait_exit(std::chrono::seconds(5));
    throw std::runtime_error("the server did not start: " + line + log());
  }
  port_ = std::stoi(m[2]);
}

served_program::~served_program() { stop(); }

std::optional<int> served_program::stop() {
  if (reaped_) return status_;
  signal(SIGTERM);
  if (!wait_exit(std::chrono::seconds(10))) {
    signal(SIGKILL);
    wait_exit(std::chrono::seconds(10));
  }
  return status_;
}

void served_program::signal(int number) const {
  if (!reaped_) kill(pid_, number);
}

std::optional<int> served_program::wait_exit(std::chrono::milliseconds limit) {
  if (reaped_) return std::nullopt;
  int status = 0;
  const bool ended = eventually([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, limit);
  if (!ended) return std::nullopt;
  // Set before the status is examined: a child ended by a signal is collected too, with status_
  // left empty.
  reaped_ = true;
  if (!WIFEXITED(status)) return std::nullopt;
  status_ = WEXITSTATUS(status);
  return status_;
}

std::string served_program::log() const {
  std::ifstream in(log_path_);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace zv::testing
