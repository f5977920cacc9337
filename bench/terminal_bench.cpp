// Terminal output: the bytes that go to an xterm-256color terminal when the
// main menu's highlight moves one row, and the time from start to the first
// complete screen (in process, and for the real program under a pseudo
// terminal).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "screens/app.h"
#include "terminal/ncurses_terminal.h"
#include "terminal/pc_keys.h"
#include "terminal/scripted_terminal.h"

namespace zv {
namespace {

// An ncurses terminal writing into a temporary file, whose size is what
// has been sent.
class file_terminal {
 public:
  file_terminal() {
    setenv("LINES", "25", 1);
    setenv("COLUMNS", "80", 1);
    out_ = std::tmpfile();
    in_ = std::fopen("/dev/null", "r");
    term_ =
        std::make_unique<ncurses_terminal>(ncurses_terminal::options{"xterm-256color", out_, in_});
  }
  ~file_terminal() {
    term_.reset();
    std::fclose(out_);
    std::fclose(in_);
  }
  ncurses_terminal& term() { return *term_; }
  long bytes_sent() const {
    struct stat st {};
    fstat(fileno(out_), &st);
    return static_cast<long>(st.st_size);
  }

 private:
  FILE* out_ = nullptr;
  FILE* in_ = nullptr;
  std::unique_ptr<ncurses_terminal> term_;
};

struct shown_screen {
  screen cells;
  int row, column;
};

// The main menu as the program shows it, with item 2 highlighted and then,
// after Down, item 3.
const std::vector<shown_screen>& menu_screens() {
  static const std::vector<shown_screen> screens = [] {
    std::vector<shown_screen> out;
    scripted_terminal keys;
    keys.extended(pc::scan::down);
    keys.on_wait = [&](const screen& s) {
      out.push_back({s, keys.cursor_row(), keys.cursor_column()});
    };
    try {
      run_program(keys);
    } catch (const script_exhausted&) {
    }
    if (out.size() != 2) throw std::logic_error("the menu did not show twice");
    return out;
  }();
  return screens;
}

void BM_menu_highlight_move(benchmark::State& state) {
  const auto& screens = menu_screens();
  file_terminal t;
  t.term().present(screens[0].cells, screens[0].row, screens[0].column);
  long bytes = 0, moves = 0;
  std::size_t next = 1;
  for (auto _ : state) {
    const long before = t.bytes_sent();
    const auto& s = screens[next];
    t.term().present(s.cells, s.row, s.column);
    bytes += t.bytes_sent() - before;
    ++moves;
    next = 1 - next;
  }
  state.counters["bytes_per_move"] = static_cast<double>(bytes) / static_cast<double>(moves);
}
BENCHMARK(BM_menu_highlight_move);

// Start-up in process: the terminal taken over, the windows opened and the
// menu drawn, up to the first complete frame sent at the first key wait.
class first_frame_terminal : public terminal {
 public:
  explicit first_frame_terminal(ncurses_terminal& t) : real_(t) {}
  void present(const screen& s, int row, int column) override { real_.present(s, row, column); }
  uint8_t next_code() override { throw script_exhausted{}; }
  void beep() override {}

 private:
  ncurses_terminal& real_;
};

void BM_start_to_first_frame_in_process(benchmark::State& state) {
  long bytes = 0;
  for (auto _ : state) {
    file_terminal t;
    first_frame_terminal first(t.term());
    try {
      run_program(first);
    } catch (const script_exhausted&) {
    }
    bytes = t.bytes_sent();
  }
  state.counters["first_frame_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_start_to_first_frame_in_process)->Unit(benchmark::kMillisecond);

std::string program_path() {
  if (const char* given = std::getenv("ZORVALEN_BINARY")) return given;
  const auto self = std::filesystem::read_symlink("/proc/self/exe");
  return (self.parent_path().parent_path() / "zorvalen").string();
}

// The real program under a pseudo terminal of 80 x 25: the time from the
// fork to the last byte of the first frame. The frame is complete when its
// three lower right corners (window 1, window 2, the menu) are in and the
// program has gone quiet, waiting for a key.
void BM_start_to_first_frame_real_program(benchmark::State& state) {
  const std::string program = program_path();
  if (access(program.c_str(), X_OK) != 0) {
    state.SkipWithError(("no program at " + program + "; set ZORVALEN_BINARY").c_str());
    return;
  }
  const auto folder =
      std::filesystem::temp_directory_path() / ("zv-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::string corner = "\xE2\x94\x98";  // U+2518
  for (auto _ : state) {
    struct winsize size {};
    size.ws_row = 25;
    size.ws_col = 80;
    int master = -1;
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = forkpty(&master, nullptr, nullptr, &size);
    if (child == 0) {
      if (chdir(folder.c_str()) != 0) _exit(127);
      setenv("TERM", "xterm-256color", 1);
      setenv("LC_ALL", "C.UTF-8", 1);
      execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    std::string output;
    auto last_byte = start;
    char buffer[65536];
    for (;;) {
      const bool complete = output.find("VOCABULARI") != std::string::npos && [&] {
        int corners = 0;
        for (auto at = output.find(corner); at != std::string::npos;
             at = output.find(corner, at + 1))
          ++corners;
        return corners >= 3;
      }();
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, complete ? 100 : 5000) <= 0) break;
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      output.append(buffer, static_cast<std::size_t>(n));
      last_byte = std::chrono::steady_clock::now();
    }
    state.SetIterationTime(std::chrono::duration<double>(last_byte - start).count());
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    close(master);
    state.counters["first_frame_bytes"] = static_cast<double>(output.size());
  }
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_start_to_first_frame_real_program)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zv

BENCHMARK_MAIN();
