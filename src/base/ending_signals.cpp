#include "base/ending_signals.h"

#include <array>
#include <atomic>
#include <cerrno>

namespace zv {
namespace {

using hook_function = void (*)();
static_assert(std::atomic<hook_function>::is_always_lock_free);

// By ending_hook, in the order the handler runs them.
std::array<std::atomic<hook_function>, 2> hooks{};
// Whether the handler is on the ending signals: from the first hook set to
// the last one cleared.
bool installed = false;
// Per signal number: the action it had before the registry caught it, and
// whether the handler is on it now.
struct sigaction previous[NSIG];
volatile sig_atomic_t caught[NSIG] = {};

bool any_hook() {
  for (const auto& h : hooks)
    if (h.load() != nullptr) return true;
  return false;
}

bool ignored_now(int sig) {
  struct sigaction current {};
  sigaction(sig, nullptr, &current);
  return (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_IGN;
}

// Only async-signal-safe calls: the hooks, sigaction, raise, sigprocmask.
//
// The handler stays on the signal until the hooks are done, and every
// ending signal waits meanwhile (the handler's mask). Were the default
// action put back on entry (SA_RESETHAND), the next signal of a burst could
// end the process before a hook had done anything: the kernel kills at once
// for a signal whose action is the default and that is not blocked, and
// between taking a signal and blocking it for the handler there is such an
// instant.
void on_ending_signal(int sig) {
  const int saved_errno = errno;
  for (const auto& h : hooks)
    if (const hook_function run = h.load()) run();
  // The action from before, with the signal still blocked: raised again it
  // waits, and is taken as soon as it is let through, before any other
  // ending signal that came meanwhile.
  put_back_previous_action(sig);
  caught[sig] = 0;
  raise(sig);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  errno = saved_errno;
}

void install() {
  const sigset_t mask = ending_signal_set();
  for (const int sig : ending_signals()) {
    if (ignored_now(sig)) continue;
    struct sigaction action {};
    action.sa_handler = on_ending_signal;
    action.sa_mask = mask;
    action.sa_flags = 0;
    sigaction(sig, &action, &previous[sig]);
    caught[sig] = 1;
  }
  installed = true;
}

void uninstall() {
  for (const int sig : ending_signals()) {
    if (caught[sig]) put_back_previous_action(sig);
    caught[sig] = 0;
  }
  installed = false;
}

}  // namespace

const std::vector<int>& ending_signals() {
  static const std::vector<int> list = [] {
    std::vector<int> out = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM,   SIGUSR1, SIGUSR2, SIGALRM,
                            SIGPIPE, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO};
#ifdef SIGSTKFLT
    out.push_back(SIGSTKFLT);
#endif
#ifdef SIGPWR
    out.push_back(SIGPWR);
#endif
    // The C library keeps the first real-time signals for itself; SIGRTMIN
    // is the first one left to programs.
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) out.push_back(sig);
    return out;
  }();
  return list;
}

sigset_t ending_signal_set() {
  sigset_t set;
  sigemptyset(&set);
  for (const int sig : ending_signals()) sigaddset(&set, sig);
  return set;
}

void set_ending_hook(ending_hook which, void (*hook)()) {
  const ending_signals_held held;
  hooks[static_cast<std::size_t>(which)].store(hook);
  if (!installed && hook != nullptr) install();
}

void clear_ending_hook(ending_hook which) {
  const ending_signals_held held;
  hooks[static_cast<std::size_t>(which)].store(nullptr);
  if (installed && !any_hook()) uninstall();
}

void catch_signal(int sig, const struct sigaction& action) {
  sigaction(sig, &action, &previous[sig]);
}

void put_back_previous_action(int sig) { sigaction(sig, &previous[sig], nullptr); }

ending_signals_held::ending_signals_held(int also) {
  sigset_t set = ending_signal_set();
  if (also > 0) sigaddset(&set, also);
  sigprocmask(SIG_BLOCK, &set, &saved_);
}

ending_signals_held::~ending_signals_held() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }

}  // namespace zv
