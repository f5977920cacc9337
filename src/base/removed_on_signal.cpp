#include "base/removed_on_signal.h"

#include <signal.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cstring>

#include "base/ending_signals.h"

namespace zv {
namespace {

struct slot {
  volatile sig_atomic_t used = 0;
  char path[PATH_MAX] = {};
};

std::array<slot, 4> slots;
int registered = 0;

// The ending signals' hook: only unlink, which is async-signal-safe.
void remove_registered_files() {
  for (slot& s : slots)
    if (s.used) ::unlink(s.path);
}

}  // namespace

// The registry changes with the ending signals held back, so that the hook
// never sees a slot half written.
removed_on_signal::removed_on_signal(const std::string& path) {
  if (path.size() >= PATH_MAX) return;
  const ending_signals_held held;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    if (slots[i].used) continue;
    std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
    slots[i].used = 1;
    slot_ = static_cast<int>(i);
    if (registered++ == 0) set_ending_hook(ending_hook::remove_files, remove_registered_files);
    return;
  }
}

removed_on_signal::~removed_on_signal() {
  if (slot_ < 0) return;
  const ending_signals_held held;
  slots[static_cast<std::size_t>(slot_)].used = 0;
  if (--registered == 0) clear_ending_hook(ending_hook::remove_files);
}

}  // namespace zv
