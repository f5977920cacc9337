#include "base/new_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/errors.h"
#include "base/file_writer.h"

namespace zv {
namespace {

constexpr std::size_t buffer_size = std::size_t{1} << 16;

}  // namespace

new_file_folder::new_file_folder(const std::string& folder) : path_(folder) {
  fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) raise_error(error_code::cannot_create_file, folder, std::strerror(errno));
  choose_temporary();
}

new_file_folder::~new_file_folder() {
  guard_.reset();
  ::close(fd_);
}

// analyse.~PID-N: registered before it exists, so that no signal can leave
// it behind.
void new_file_folder::choose_temporary() {
  temporary_ = "analyse.~" + std::to_string(::getpid()) + "-" + std::to_string(serial_++);
  guard_.reset();
  guard_ = std::make_unique<removed_on_signal>(path_ + "/" + temporary_);
}

int new_file_folder::create_temporary(const std::string& for_path) {
  for (int tries = 0; tries < 100; ++tries) {
    const int fd = ::openat(fd_, temporary_.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    if (errno != EEXIST) break;
    choose_temporary();
  }
  raise_error(error_code::cannot_create_file, for_path, std::strerror(errno));
}

new_file::new_file(new_file_folder& folder, const std::string& name)
    : folder_(folder), name_(name), path_(folder.path_ + "/" + name), buffer_(folder.buffer_) {
  fd_ = folder.create_temporary(path_);
  buffer_.clear();
  buffer_.reserve(buffer_size);
}

new_file::~new_file() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_) ::unlinkat(folder_.fd_, folder_.temporary_.c_str(), 0);
}

void new_file::flush() {
  write_whole(fd_, buffer_.data(), buffer_.size(), path_);
  buffer_.clear();
}

void new_file::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t room = buffer_size - buffer_.size();
    const std::size_t piece = bytes.size() < room ? bytes.size() : room;
    buffer_.append(bytes.substr(0, piece));
    bytes.remove_prefix(piece);
    if (buffer_.size() == buffer_size) flush();
  }
}

// The file is not forced to the disk: a sync per file costs some 0.5 ms
// on the development machine's ext4, five times what writing a picture of
// 14 KB and renaming it take, and the command that made the files can make
// them again. Only a crash of the system right after the rename could find
// the new name without its contents; a full disk or a killed process never
// leaves a short file under the name.
void new_file::commit() {
  flush();
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) raise_error(error_code::cannot_write_file, path_, std::strerror(errno));
  if (exchanged_with_older()) return;
  if (::renameat(folder_.fd_, folder_.temporary_.c_str(), folder_.fd_, name_.c_str()) != 0)
    raise_error(error_code::cannot_rename_file, path_, std::strerror(errno));
  committed_ = true;
}

// Renaming over an older file makes ext4 write the new file's data out at
// once (its guard for programs that replace files without a sync), which
// doubles the time of a run that writes its files again. Exchanging the two
// names replaces the older file as atomically, without that; the older one
// is then removed from the temporary name. Only a folder under the name is
// left to the plain rename, which refuses it; where the file system cannot
// exchange, or nothing has the name, the rename does the work.
bool new_file::exchanged_with_older() {
  const char* temporary = folder_.temporary_.c_str();
  struct stat older {};
  if (::fstatat(folder_.fd_, name_.c_str(), &older, AT_SYMLINK_NOFOLLOW) != 0 ||
      S_ISDIR(older.st_mode))
    return false;
  if (::renameat2(folder_.fd_, temporary, folder_.fd_, name_.c_str(), RENAME_EXCHANGE) != 0)
    return false;
  if (::unlinkat(folder_.fd_, temporary, 0) == 0) {
    committed_ = true;
    return true;
  }
  const int why = errno;
  if (why == EISDIR) {
    // A folder took the name meanwhile: it goes back, and the rename refuses it.
    ::renameat2(folder_.fd_, temporary, folder_.fd_, name_.c_str(), RENAME_EXCHANGE);
    return false;
  }
  committed_ = true;
  raise_error(error_code::cannot_write_file, path_, std::strerror(why));
}

}  // namespace zv
