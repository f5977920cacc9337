#pragma once
// The one registry of the program's signal handlers. It keeps the list of
// the signals that end the process by default (signal(7): action Term or
// Core) and that a handler may catch, and one handler for them all that
// runs what must be done first (remove temporary files, give the terminal
// back) and then lets the process die of the signal. It keeps as well the
// action each caught signal had before, for the crash signals too, which a
// fault raises and terminal_signals.h catches. SIGKILL and SIGSTOP cannot
// be caught; the stop signals stop and do not end.
#include <signal.h>

#include <vector>

namespace zv {

// SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE,
// SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO (SIGPOLL), SIGSTKFLT, SIGPWR,
// and the real-time signals SIGRTMIN to SIGRTMAX. Made on the first call,
// which must come before any handler can run.
const std::vector<int>& ending_signals();

// The same as a signal set.
sigset_t ending_signal_set();

// What an ending signal does before the process dies of it, in this order:
// the files that must not outlive the process are removed
// (removed_on_signal.h), then the terminal is given back
// (terminal_signals.h).
enum class ending_hook { remove_files, restore_terminal };

// Sets the hook of `which`, replacing the one it had. The first hook set
// puts the handler on every ending signal that is not ignored at that
// moment: one ignored then stays ignored. On a signal the handler runs the
// hooks that are set, in the order above, puts back the action the signal
// had before (the default, unless someone else had caught it) and raises
// the signal again, so that it ends the process as it would have and the
// parent sees it die of that signal. Every ending signal waits while the
// handler runs. A hook must be safe to call from a signal handler at any
// moment while it is set.
void set_ending_hook(ending_hook which, void (*hook)());

// Clears the hook of `which`. Once none is left, every ending signal gets
// back the action it had before.
void clear_ending_hook(ending_hook which);

// Puts `action` on `sig`, a signal that is not an ending one (a crash
// signal), and keeps the action it had before for put_back_previous_action.
void catch_signal(int sig, const struct sigaction& action);

// Safe in a signal handler: gives `sig` back the action it had before the
// registry caught it.
void put_back_previous_action(int sig);

// Holds the ending signals back in this thread while it lives, and `also`
// with them when it is a signal number: a handler that ran meanwhile could
// see a change half made.
class ending_signals_held {
 public:
  explicit ending_signals_held(int also = 0);
  ~ending_signals_held();
  ending_signals_held(const ending_signals_held&) = delete;
  ending_signals_held& operator=(const ending_signals_held&) = delete;

 private:
  sigset_t saved_;
};

}  // namespace zv
