#pragma once
// One writer at a time for a file that is read, changed and written back
// whole: an exclusive lock (flock) on a lock file beside it, "NAME.lock",
// held from before the file is read until its replacement is in place. Two
// programs that change the same lexicon thus take turns instead of each
// writing over the other's words. Readers take no lock and never wait: the
// file they open is always a complete one (files.h).
//
// The lock file exists only while the lock is held: the holder removes it
// before letting go, and a program that finds, once it has the lock, that
// the name no longer stands for the file it locked starts again on the new
// one. A lock file left by a killed program holds no lock and is taken over.
#include <functional>
#include <string>

#include "base/removed_on_signal.h"

namespace zv {

class file_lock {
 public:
  // Takes the lock of the file `path` (the file itself, not a symbolic link
  // to it: see link_target in files.h), waiting while another program holds
  // it; `on_wait` is called once before such a wait. Taking it again in the
  // same process while it is held does not wait. In a folder that this
  // program may not write, no lock is needed and none is taken. Error 1003,
  // with the cause, when the lock file cannot be created otherwise.
  explicit file_lock(const std::string& path, const std::function<void()>& on_wait = {});
  ~file_lock();
  file_lock(const file_lock&) = delete;
  file_lock& operator=(const file_lock&) = delete;

 private:
  std::string lock_path_;
  int fd_ = -1;  // -1 when an outer file_lock holds it, or none is needed
};

}  // namespace zv
