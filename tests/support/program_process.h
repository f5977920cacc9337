#pragma once
// The real program as a process of its own, for what only processes show:
// two commands at once, a standard input that is closed or a folder, a
// signal in the middle of a write, another user, a bound on memory.
#include <sys/types.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace zv::testing {

struct process_setup {
  enum class input { null_device, file, closed, pipe };
  process_setup(std::vector<std::string> arguments, input from = input::null_device,
                std::string path = {}, bool other_user = false)
      : args(std::move(arguments)),
        in(from),
        input_path(std::move(path)),
        as_other_user(other_user) {}

  std::vector<std::string> args;  // after the program's name
  input in;
  std::string input_path;         // for input::file: a file or a folder
  bool as_other_user;             // when run by root: as nobody, without groups
  std::size_t address_space = 0;  // bytes; 0 for no limit
};

struct process_outcome {
  bool exited = false;  // false: killed by a signal (or by the deadline)
  int status = -1;      // the exit status, or the signal's number
  bool timed_out = false;
  std::string out, err;
};

class program_process {
 public:
  explicit program_process(const process_setup& setup);
  ~program_process();  // kills the process if it still runs
  program_process(const program_process&) = delete;
  program_process& operator=(const program_process&) = delete;

  pid_t pid() const { return pid_; }
  // The caller has waited for the process's end itself.
  void reaped() { waited_ = true; }
  // With input::pipe: writes all of `bytes`, and closes the pipe.
  void feed(const std::string& bytes);
  // Waits until the process ends, at most `deadline`; then kills it.
  process_outcome wait(std::chrono::milliseconds deadline = std::chrono::seconds(60));

 private:
  pid_t pid_ = -1;
  int input_ = -1, out_ = -1, err_ = -1;
  bool waited_ = false;
};

// Starts the program and waits for it.
process_outcome run_process(const process_setup& setup,
                            std::chrono::milliseconds deadline = std::chrono::seconds(60));

// Whether the process `pid` is waiting in a read of its standard input.
bool reading_standard_input(pid_t pid);

}  // namespace zv::testing
