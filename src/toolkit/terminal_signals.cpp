#include "toolkit/terminal_signals.h"

#include <array>
#include <cstring>

#include "toolkit/ending_signals.h"

namespace zv {
namespace {

// The signals of a crash: their default action ends the process too, with a
// core dump, and a fault raises them.
constexpr std::array crash_signals = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS};

void (*restore_action)() = nullptr;
volatile sig_atomic_t restored = 0;
volatile sig_atomic_t resized = 0;
struct sigaction previous[NSIG];

// A crash from stack overflow leaves no room on the normal stack.
alignas(16) char alternate_stack[64 * 1024];

void restore_once() {
  if (restored) return;
  restored = 1;
  if (restore_action) restore_action();
}

// A fault comes back by itself when the faulting instruction runs again. A
// signal that was sent (abort, kill), a trap and a refused system call
// (the instruction after them runs next) must be raised again.
bool comes_back_by_itself(int sig, const siginfo_t* info) {
  if (info == nullptr || info->si_code <= 0) return false;
  return sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL;
}

void set_default_action(int sig) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(sig, &action, nullptr);
}

// The handler stays installed until the terminal is back, and every
// ending signal waits meanwhile (the handler's mask). Were the
// default action put back on entry (SA_RESETHAND), the next signal of a
// burst could end the process before the handler had written a byte: the
// kernel kills at once for a signal whose action is the default and that
// is not blocked, and between taking a signal and blocking it for the
// handler there is such an instant.
void on_termination(int sig) {
  restore_once();
  // Now the default action, with the signal still blocked: raised again it
  // waits, and ends the process as soon as it is let through.
  set_default_action(sig);
  raise(sig);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
}

void on_crash(int sig, siginfo_t* info, void*) {
  restore_once();
  sigaction(sig, &previous[sig], nullptr);
  // Either way the signal reaches the action that was there before once
  // this handler returns.
  if (!comes_back_by_itself(sig, info)) raise(sig);
}

void on_resize(int) { resized = 1; }

bool ignored_at_start(int sig) {
  struct sigaction current {};
  sigaction(sig, nullptr, &current);
  return (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_IGN;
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

  for (const int sig : ending_signals()) {
    if (ignored_at_start(sig)) continue;
    struct sigaction action {};
    action.sa_handler = on_termination;
    // Every ending signal waits while one handler restores.
    action.sa_mask = ending_signal_set();
    action.sa_flags = 0;
    sigaction(sig, &action, &previous[sig]);
  }
  for (const int sig : crash_signals) {
    struct sigaction action {};
    action.sa_sigaction = on_crash;
    action.sa_mask = ending_signal_set();
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigaction(sig, &action, &previous[sig]);
  }
}

void install_resize_flag() {
  struct sigaction action {};
  action.sa_handler = on_resize;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a key wait in read() returns, and the size is asked for.
  action.sa_flags = 0;
  sigaction(SIGWINCH, &action, nullptr);
}

bool resize_signalled() {
  if (resized == 0) return false;
  resized = 0;
  return true;
}

frame_signal_block::frame_signal_block() {
  sigset_t set = ending_signal_set();
  // A resize waits too: its handler would cut short the frame's writes.
  sigaddset(&set, SIGWINCH);
  sigprocmask(SIG_BLOCK, &set, &saved_);
}

frame_signal_block::~frame_signal_block() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }

}  // namespace zv
