#include "terminal/terminal_signals.h"

#include <array>

#include "base/ending_signals.h"

namespace zv {
namespace {

// The signals of a crash: their default action ends the process too, with a
// core dump, and a fault raises them.
constexpr std::array crash_signals = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS};

void (*restore_action)() = nullptr;
volatile sig_atomic_t restored = 0;
volatile sig_atomic_t resized = 0;

// A crash from stack overflow leaves no room on the normal stack.
alignas(16) char alternate_stack[64 * 1024];

// The ending signals' hook, and the crash handler's first step: a crash
// inside the restore itself does not start it again.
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

void on_crash(int sig, siginfo_t* info, void*) {
  restore_once();
  put_back_previous_action(sig);
  // Either way the signal reaches the action that was there before once
  // this handler returns.
  if (!comes_back_by_itself(sig, info)) raise(sig);
}

void on_resize(int) { resized = 1; }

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

  set_ending_hook(ending_hook::restore_terminal, restore_once);
  for (const int sig : crash_signals) {
    struct sigaction action {};
    action.sa_sigaction = on_crash;
    action.sa_mask = ending_signal_set();
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    catch_signal(sig, action);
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

}  // namespace zv
