#pragma once
// The one list of the signals that end the process by default (signal(7):
// action Term or Core) and that a handler may catch, for every handler that
// must do something first (give the terminal back, remove temporary files)
// and then let the process die of the signal. Crash signals, which a fault
// raises, are not in it: terminal_signals.h handles them apart. SIGKILL and
// SIGSTOP cannot be caught; the stop signals stop and do not end.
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

}  // namespace zv
