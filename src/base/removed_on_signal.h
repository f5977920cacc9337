#pragma once
// Files that must not outlive a process stopped by a signal: the temporary
// file of a save that is being written, the lock file of the save. While
// any is registered, the signals that end a process and can be caught
// (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, ...: ending_signals.h) first
// remove them, before the terminal is given back, and the process still
// ends as it would have. Signals that were ignored stay ignored. SIGKILL
// cannot be caught: what it leaves, the next save removes (files.h).
#include <string>

namespace zv {

class removed_on_signal {
 public:
  // Registers `path` (as given: the process must not change its folder
  // meanwhile). At most a few files at once; more are not registered.
  explicit removed_on_signal(const std::string& path);
  // Unregisters; the file itself is left to the caller.
  ~removed_on_signal();
  removed_on_signal(const removed_on_signal&) = delete;
  removed_on_signal& operator=(const removed_on_signal&) = delete;

 private:
  int slot_ = -1;
};

}  // namespace zv
