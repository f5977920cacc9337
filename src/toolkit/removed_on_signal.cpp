#include "toolkit/removed_on_signal.h"

#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstring>

#include "toolkit/ending_signals.h"

namespace zv {
namespace {

struct slot {
  volatile sig_atomic_t used = 0;
  char path[PATH_MAX] = {};
};

std::array<slot, 4> slots;
int registered = 0;
struct sigaction previous[NSIG];
bool caught[NSIG] = {};

// Only async-signal-safe calls: unlink, sigaction, raise. The signal stays
// blocked until the handler returns; it is then taken by the action put
// back here.
void on_ending_signal(int sig) {
  const int saved_errno = errno;
  for (slot& s : slots)
    if (s.used) ::unlink(s.path);
  sigaction(sig, &previous[sig], nullptr);
  caught[sig] = false;
  raise(sig);
  errno = saved_errno;
}

void install() {
  for (const int sig : ending_signals()) {
    struct sigaction current {};
    sigaction(sig, nullptr, &current);
    if ((current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = on_ending_signal;
    action.sa_mask = ending_signal_set();
    sigaction(sig, &action, &previous[sig]);
    caught[sig] = true;
  }
}

void uninstall() {
  for (const int sig : ending_signals()) {
    if (caught[sig]) sigaction(sig, &previous[sig], nullptr);
    caught[sig] = false;
  }
}

// The registry changes with the ending signals held back, so that a
// handler never sees a slot half written.
class signals_held {
 public:
  signals_held() {
    const sigset_t set = ending_signal_set();
    sigprocmask(SIG_BLOCK, &set, &saved_);
  }
  ~signals_held() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }
  signals_held(const signals_held&) = delete;
  signals_held& operator=(const signals_held&) = delete;

 private:
  sigset_t saved_;
};

}  // namespace

removed_on_signal::removed_on_signal(const std::string& path) {
  if (path.size() >= PATH_MAX) return;
  const signals_held held;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    if (slots[i].used) continue;
    std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
    slots[i].used = 1;
    slot_ = static_cast<int>(i);
    if (registered++ == 0) install();
    return;
  }
}

removed_on_signal::~removed_on_signal() {
  if (slot_ < 0) return;
  const signals_held held;
  slots[static_cast<std::size_t>(slot_)].used = 0;
  if (--registered == 0) uninstall();
}

}  // namespace zv
