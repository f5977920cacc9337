#include "toolkit/terminal_signals.h"

#include <array>
#include <cstring>

namespace zv {
namespace {

constexpr std::array termination_signals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr std::array crash_signals = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE};

void (*restore_action)() = nullptr;
volatile sig_atomic_t restored = 0;
struct sigaction previous[NSIG];

// A crash from stack overflow leaves no room on the normal stack.
alignas(16) char alternate_stack[64 * 1024];

void restore_once() {
  if (restored) return;
  restored = 1;
  if (restore_action) restore_action();
}

void on_termination(int sig) {
  restore_once();
  // SA_RESETHAND has put the default action back; the signal stays
  // blocked until this handler returns, and then ends the process.
  raise(sig);
}

void on_crash(int sig, siginfo_t* info, void*) {
  restore_once();
  sigaction(sig, &previous[sig], nullptr);
  // A fault comes back by itself when the faulting instruction runs
  // again; a signal that was sent (abort, kill) must be sent again.
  if (info == nullptr || info->si_code <= 0) raise(sig);
}

bool ignored_at_start(int sig) {
  struct sigaction current {};
  sigaction(sig, nullptr, &current);
  return (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_IGN;
}

sigset_t termination_set() {
  sigset_t set;
  sigemptyset(&set);
  for (const int sig : termination_signals) sigaddset(&set, sig);
  return set;
}

}  // namespace

void install_restoring_handlers(void (*restore)()) {
  static bool installed = false;
  restore_action = restore;
  if (installed) return;
  installed = true;

  stack_t stack{};
  stack.ss_sp = alternate_stack;
  stack.ss_size = sizeof alternate_stack;
  sigaltstack(&stack, nullptr);

  for (const int sig : termination_signals) {
    if (ignored_at_start(sig)) continue;
    struct sigaction action {};
    action.sa_handler = on_termination;
    // Every termination signal waits while one handler restores.
    action.sa_mask = termination_set();
    action.sa_flags = SA_RESETHAND;
    sigaction(sig, &action, &previous[sig]);
  }
  for (const int sig : crash_signals) {
    struct sigaction action {};
    action.sa_sigaction = on_crash;
    action.sa_mask = termination_set();
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigaction(sig, &action, &previous[sig]);
  }
}

frame_signal_block::frame_signal_block() {
  const sigset_t set = termination_set();
  sigprocmask(SIG_BLOCK, &set, &saved_);
}

frame_signal_block::~frame_signal_block() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }

}  // namespace zv
