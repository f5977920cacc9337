#pragma once
// Whole programs run to their end from a benchmark: the wall time, the
// exit status and the peak resident size of each run.
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace zv::bench {

struct program_run {
  double seconds = 0;
  std::size_t peak_rss = 0;
  int status = -1;
};

// One run to its end, its output thrown away; on processor `cpu` alone
// when it is not negative, as `taskset -c CPU` would run it.
inline program_run run_program(const std::vector<std::string>& args, int cpu) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  program_run run;
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid < 0) return run;
  if (pid == 0) {
    if (cpu >= 0) {
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(cpu, &one);
      ::sched_setaffinity(0, sizeof one, &one);
    }
    std::FILE* null = std::fopen("/dev/null", "w");
    if (null) {
      ::dup2(fileno(null), 1);
      ::dup2(fileno(null), 2);
    }
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  struct rusage usage {};
  if (::wait4(pid, &status, 0, &usage) != pid) return run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.peak_rss = static_cast<std::size_t>(usage.ru_maxrss) * 1024;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// A run's peak resident size (ru_maxrss) counts the memory of the process
// it was forked from, up to its exec: the runs are forked by this small
// process, started before the files are made, not by the one that made
// them. It takes each run's arguments through a pipe and gives back what
// run_program gave.
class spawner {
 public:
  spawner() {
    int to[2], from[2];
    if (::pipe(to) != 0 || ::pipe(from) != 0) std::abort();
    pid_ = ::fork();
    if (pid_ < 0) std::abort();
    if (pid_ == 0) {
      ::close(to[1]);
      ::close(from[0]);
      serve(to[0], from[1]);
      ::_exit(0);
    }
    ::close(to[0]);
    ::close(from[1]);
    requests_ = to[1];
    replies_ = from[0];
  }
  ~spawner() {
    ::close(requests_);
    ::close(replies_);
    ::waitpid(pid_, nullptr, 0);
  }
  spawner(const spawner&) = delete;
  spawner& operator=(const spawner&) = delete;

  program_run run(const std::vector<std::string>& args, int cpu) {
    std::string request;
    const auto put = [&](uint32_t v) { request.append(reinterpret_cast<const char*>(&v), 4); };
    put(static_cast<uint32_t>(cpu));
    put(static_cast<uint32_t>(args.size()));
    for (const std::string& a : args) {
      put(static_cast<uint32_t>(a.size()));
      request += a;
    }
    program_run reply;
    if (!write_all(requests_, request.data(), request.size()) ||
        !read_all(replies_, &reply, sizeof reply))
      return {};
    return reply;
  }

 private:
  static bool write_all(int fd, const void* data, std::size_t n) {
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
      const ssize_t k = ::write(fd, p, n);
      if (k <= 0) return false;
      p += k;
      n -= static_cast<std::size_t>(k);
    }
    return true;
  }
  static bool read_all(int fd, void* data, std::size_t n) {
    char* p = static_cast<char*>(data);
    while (n > 0) {
      const ssize_t k = ::read(fd, p, n);
      if (k <= 0) return false;
      p += k;
      n -= static_cast<std::size_t>(k);
    }
    return true;
  }

  static void serve(int requests, int replies) {
    for (;;) {
      uint32_t cpu, count;
      if (!read_all(requests, &cpu, 4) || !read_all(requests, &count, 4)) return;
      std::vector<std::string> args(count);
      for (std::string& a : args) {
        uint32_t size;
        if (!read_all(requests, &size, 4)) return;
        a.resize(size);
        if (!read_all(requests, a.data(), size)) return;
      }
      const program_run r = run_program(args, static_cast<int>(cpu));
      if (!write_all(replies, &r, sizeof r)) return;
    }
  }

  pid_t pid_ = -1;
  int requests_ = -1, replies_ = -1;
};

}  // namespace zv::bench
