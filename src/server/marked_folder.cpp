#include "server/marked_folder.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace zv {

namespace fs = std::filesystem;

const char* const folder_mark_name = "zorvalen-serve.lock";

namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

bool same_file(int fd, const fs::path& path) {
  struct stat opened, named;
  return ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 &&
         opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// The mark of `path`, when `path` is a folder of this user's that has one.
struct mark_check {
  enum { none, held, taken } state = none;
  int fd = -1;  // taken: the mark, locked now by this process
};

mark_check check_mark(const fs::path& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
    return {};
  const fs::path mark = path / folder_mark_name;
  // Not blocking: whatever stands under the mark's name is only looked at.
  const int fd = ::open(mark.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return {};
  struct stat mark_stat;
  if (::fstat(fd, &mark_stat) != 0 || !S_ISREG(mark_stat.st_mode)) {
    ::close(fd);
    return {};
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return {mark_check::held, -1};
  }
  // Once locked, the mark must still be the folder's: another server may
  // have removed that folder meanwhile and a live one made a new one there.
  if (!same_file(fd, mark)) {
    ::close(fd);
    return {mark_check::held, -1};
  }
  return {mark_check::taken, fd};
}

// What is in the folder first (links as links, never what they name), then
// the mark, then the folder: a folder that is found half removed has lost
// its mark only once nothing else of it is left to lose. A marked folder
// inside that is still in use (a session's child that outlived its killed
// server holds its lock), or anything that cannot be removed, stays, and
// with it this folder and its mark, for a later cleanup. Whether the
// folder went.
bool remove_marked(const fs::path& folder) {
  std::error_code ignored;
  std::vector<fs::path> entries;
  for (fs::directory_iterator it(folder, ignored), end; !ignored && it != end;
       it.increment(ignored))
    if (it->path().filename() != folder_mark_name) entries.push_back(it->path());
  bool kept = false;
  for (const auto& entry : entries) {
    const mark_check inner = check_mark(entry);
    if (inner.state == mark_check::held) {
      kept = true;
    } else if (inner.state == mark_check::taken) {
      kept = !remove_marked(entry) || kept;
      ::close(inner.fd);
    } else {
      std::error_code failed;
      fs::remove_all(entry, failed);
      kept = kept || failed;
    }
  }
  if (kept) return false;
  ::unlink((folder / folder_mark_name).c_str());
  return ::rmdir(folder.c_str()) == 0;
}

// Puts the mark into the new, empty folder `folder`. The lock is taken under
// another name and the file then renamed to the mark's, so that no other
// server ever sees the mark unlocked and takes the folder for abandoned.
int put_mark(const fs::path& folder, std::error_code& failed) {
  const fs::path mark = folder / folder_mark_name;
  const fs::path making = folder / (std::string(folder_mark_name) + ".new");
  const int fd = ::open(making.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    failed = last_error();
    return -1;
  }
  // The server's process id, for whoever looks into the folder.
  const std::string pid = std::to_string(::getpid()) + "\n";
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 ||
      ::write(fd, pid.data(), pid.size()) != static_cast<ssize_t>(pid.size()) ||
      ::rename(making.c_str(), mark.c_str()) != 0) {
    failed = last_error();
    ::close(fd);
    ::unlink(making.c_str());
    return -1;
  }
  return fd;
}

}  // namespace

std::unique_ptr<marked_folder> marked_folder::make(const fs::path& path, std::error_code& failed) {
  failed.clear();
  if (::mkdir(path.c_str(), 0700) != 0) {
    failed = last_error();
    return nullptr;
  }
  const int fd = put_mark(path, failed);
  if (fd < 0) {
    ::rmdir(path.c_str());
    return nullptr;
  }
  return std::unique_ptr<marked_folder>(new marked_folder(path, fd));
}

std::unique_ptr<marked_folder> marked_folder::make_unique(const fs::path& pattern,
                                                          std::error_code& failed) {
  failed.clear();
  std::string name = pattern.string();
  if (::mkdtemp(name.data()) == nullptr) {
    failed = last_error();
    return nullptr;
  }
  const int fd = put_mark(name, failed);
  if (fd < 0) {
    ::rmdir(name.c_str());
    return nullptr;
  }
  return std::unique_ptr<marked_folder>(new marked_folder(name, fd));
}

marked_folder::~marked_folder() {
  remove_marked(path_);
  ::close(fd_);
}

int remove_abandoned_folders(const fs::path& parent, std::string_view prefix) {
  std::error_code failed;
  std::vector<fs::path> candidates;
  for (fs::directory_iterator it(parent, failed), end; !failed && it != end; it.increment(failed))
    if (it->path().filename().string().starts_with(prefix)) candidates.push_back(it->path());
  int removed = 0;
  for (const auto& folder : candidates) {
    const mark_check mark = check_mark(folder);
    if (mark.state != mark_check::taken) continue;
    if (remove_marked(folder)) ++removed;
    ::close(mark.fd);
  }
  return removed;
}

}  // namespace zv
