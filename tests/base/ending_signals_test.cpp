// The one handler of the ending signals, in a forked child per case: which
// hooks run and in what order, what the signal does afterwards, and that
// the process dies of the signal it was sent first.
#include "base/ending_signals.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/removed_on_signal.h"
#include "support/temp_folder.h"

namespace zv {
namespace {

// Where the child's hooks and handlers write one letter each: f for the
// files' hook, t for the terminal's, p for a handler the test put there
// before, e for a child that went on after the signal.
int marks_fd = -1;
int raised_in_hook = 0;

void mark(char c) { [[maybe_unused]] const auto n = ::write(marks_fd, &c, 1); }
void files_hook() {
  mark('f');
  if (raised_in_hook != 0) ::raise(raised_in_hook);
}
void terminal_hook() { mark('t'); }
void handler_from_before(int) { mark('p'); }

struct child_end {
  std::string marks;
  bool signalled = false;
  int number = -1;  // the signal it died of, or its exit status
};

// Runs `body` in a child and waits for it, within a generous deadline
// after which it is killed.
template <typename Body>
child_end run_child(Body body) {
  int ends[2];
  if (::pipe(ends) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ends[0]);
    marks_fd = ends[1];
    body();
    mark('e');
    ::_exit(0);
  }
  ::close(ends[1]);
  child_end out;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd ready{ends[0], POLLIN, 0};
    if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) != 1) {
      ADD_FAILURE() << "the child did not end";
      break;
    }
    char buffer[16];
    const ssize_t n = ::read(ends[0], buffer, sizeof buffer);
    if (n <= 0) break;
    out.marks.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(ends[0]);
  if (pid < 0) return out;
  ::kill(pid, SIGKILL);  // nothing, when it has ended
  int status = 0;
  ::waitpid(pid, &status, 0);
  out.signalled = WIFSIGNALED(status);
  out.number = out.signalled ? WTERMSIG(status) : WEXITSTATUS(status);
  return out;
}

void set_action(int sig, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(sig, &action, nullptr);
}

enum class hooks { files, terminal, both };

struct hook_case {
  const char* what;
  int sig;
  void (*before)(int);  // the signal's action before the first hook
  hooks set;
  bool cleared;         // every hook cleared again before the signal
  int raised_by_files;  // a signal the files' hook raises, or 0
  const char* marks;
  bool dies;  // of `sig`; otherwise the child goes on
};

TEST(EndingSignals, HooksRunInTheirOrderThenTheActionFromBeforeTakesTheSignal) {
  const hook_case cases[] = {
      {"both hooks", SIGTERM, SIG_DFL, hooks::both, false, 0, "ft", true},
      {"the terminal's alone", SIGHUP, SIG_DFL, hooks::terminal, false, 0, "t", true},
      {"the files' alone", SIGPIPE, SIG_DFL, hooks::files, false, 0, "f", true},
      {"a real-time signal", SIGRTMIN, SIG_DFL, hooks::both, false, 0, "ft", true},
      {"ignored when the first hook came", SIGUSR1, SIG_IGN, hooks::both, false, 0, "e", false},
      {"a handler from before", SIGUSR2, handler_from_before, hooks::files, false, 0, "fpe", false},
      {"cleared: a handler from before", SIGUSR2, handler_from_before, hooks::both, true, 0, "pe",
       false},
      {"cleared: the default", SIGALRM, SIG_DFL, hooks::both, true, 0, "", true},
      // The other signal waits; the process dies of the first, hooks run once.
      {"a second signal during the hooks", SIGTERM, SIG_DFL, hooks::both, false, SIGINT, "ft",
       true},
  };
  for (const hook_case& c : cases) {
    const child_end end = run_child([&] {
      set_action(c.sig, c.before);
      raised_in_hook = c.raised_by_files;
      if (c.set != hooks::terminal) set_ending_hook(ending_hook::remove_files, files_hook);
      if (c.set != hooks::files) set_ending_hook(ending_hook::restore_terminal, terminal_hook);
      if (c.cleared) {
        clear_ending_hook(ending_hook::remove_files);
        clear_ending_hook(ending_hook::restore_terminal);
      }
      ::raise(c.sig);
    });
    EXPECT_EQ(end.marks, c.marks) << c.what;
    EXPECT_EQ(end.signalled, c.dies) << c.what;
    if (c.dies) {
      EXPECT_EQ(end.number, c.sig) << c.what;
    }
  }
}

TEST(RemovedOnSignal, TheFileGoesAndTheProcessDiesOfTheSignal) {
  testing::temp_folder folder;
  const std::string path = (folder.path() / "saving.tmp").string();
  std::ofstream(path) << "half written";
  const child_end end = run_child([&] {
    const removed_on_signal guard(path);
    ::raise(SIGQUIT);
  });
  EXPECT_TRUE(end.signalled);
  EXPECT_EQ(end.number, SIGQUIT);
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(RemovedOnSignal, OnceNoFileIsLeftTheSignalsHaveTheirActionsBack) {
  const child_end end = run_child([] {
    set_action(SIGUSR1, SIG_IGN);
    { const removed_on_signal guard("/nonexistent/saving.tmp"); }
    struct sigaction term {
    }, usr1{};
    sigaction(SIGTERM, nullptr, &term);
    sigaction(SIGUSR1, nullptr, &usr1);
    if (term.sa_handler == SIG_DFL && usr1.sa_handler == SIG_IGN) mark('d');
  });
  EXPECT_EQ(end.marks, "de");
  EXPECT_FALSE(end.signalled);
}

}  // namespace
}  // namespace zv
