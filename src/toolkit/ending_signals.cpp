#include "toolkit/ending_signals.h"

namespace zv {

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

}  // namespace zv
