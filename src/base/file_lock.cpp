#include "base/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>

#include "base/errors.h"

namespace zv {
namespace {

// The locks this process holds, by lock file, with their signal guards: a
// second flock on a new descriptor of the same file would wait for the
// first for ever.
struct held_lock {
  int count = 0;
  std::unique_ptr<removed_on_signal> guard;
};
std::map<std::string, held_lock>& held() {
  static std::map<std::string, held_lock> locks;
  return locks;
}

bool same_file(int fd, const std::string& path) {
  struct stat opened, named;
  return ::fstat(fd, &opened) == 0 && ::stat(path.c_str(), &named) == 0 &&
         opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

bool folder_writable(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  return ::access(folder.c_str(), W_OK) == 0;
}

[[noreturn]] void lock_failed(const std::string& path) {
  raise_error(error_code::cannot_create_file, path, std::strerror(errno));
}

}  // namespace

file_lock::file_lock(const std::string& path, const std::function<void()>& on_wait)
    : lock_path_(path + ".lock") {
  held_lock& mine = held()[lock_path_];
  if (mine.count > 0) {
    ++mine.count;
    return;
  }
  bool told = false;
  for (;;) {
    const int fd = ::open(lock_path_.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0 && (errno == EACCES || errno == EROFS) && !folder_writable(lock_path_)) {
      // A folder this program may not write holds no file that it could
      // replace, so there is nothing to take turns for: a command that
      // ends up writing fails on its own file with that file's error.
      mine.count = 1;
      return;
    }
    if (fd < 0) {
      held().erase(lock_path_);
      lock_failed(lock_path_);
    }
    int locked = ::flock(fd, LOCK_EX | LOCK_NB);
    if (locked != 0 && errno == EWOULDBLOCK) {
      if (on_wait && !told) on_wait();
      told = true;
      while ((locked = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
      }
    }
    if (locked != 0) {
      const int cause = errno;
      ::close(fd);
      held().erase(lock_path_);
      errno = cause;
      lock_failed(lock_path_);
    }
    if (same_file(fd, lock_path_)) {
      fd_ = fd;
      break;
    }
    ::close(fd);  // its holder removed it on the way out: the next one
  }
  mine.count = 1;
  mine.guard = std::make_unique<removed_on_signal>(lock_path_);
}

file_lock::~file_lock() {
  held_lock& mine = held()[lock_path_];
  if (--mine.count > 0) return;
  if (fd_ >= 0) {
    // Removed while still held, so that nobody locks a name on its way out.
    ::unlink(lock_path_.c_str());
    ::close(fd_);
  }
  held().erase(lock_path_);
}

}  // namespace zv
