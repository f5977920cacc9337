#include "base/file_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/errors.h"

namespace zv {

const char* not_a_regular_file(unsigned mode) {
  if (S_ISDIR(mode)) return "is a folder, not a file";
  if (S_ISFIFO(mode)) return "is a FIFO, not a file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device, not a file";
  if (S_ISSOCK(mode)) return "is a socket, not a file";
  return "is not a regular file";
}

// The type is checked before the open, since opening a FIFO waits for a
// writer and opening some devices acts on them; the open itself does not
// wait either, in case the name was replaced in between, and the type is
// checked again on what was opened.
file_reader::file_reader(const std::string& path) : path_(path) {
  struct stat info;
  if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
    raise_error(error_code::cannot_open_file, path, not_a_regular_file(info.st_mode));
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd_ < 0) raise_error(error_code::cannot_open_file, path, std::strerror(errno));
  if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
    close();
    raise_error(error_code::cannot_open_file, path, not_a_regular_file(info.st_mode));
  }
  ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
}

file_reader::~file_reader() { close(); }

std::size_t file_reader::read(char* data, std::size_t size) {
  for (;;) {
    const ssize_t n = ::read(fd_, data, size);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) raise_error(error_code::cannot_open_file, path_, std::strerror(errno));
  }
}

std::size_t file_reader::read_at(char* data, std::size_t size, std::size_t offset) {
  for (;;) {
    const ssize_t n = ::pread(fd_, data, size, static_cast<off_t>(offset));
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) raise_error(error_code::cannot_open_file, path_, std::strerror(errno));
  }
}

std::size_t file_reader::read_all(big_block& into) {
  // One byte more than the reported size, so that the read that finds the
  // end needs no more room.
  into.reserve(file_size() + 1);
  into.fill_to(into.capacity());
  std::size_t size = 0;
  for (;;) {
    if (size == into.capacity()) into.reserve(2 * size);
    const std::size_t n = read(into.data() + size, into.capacity() - size);
    if (n == 0) return size;
    size += n;
  }
}

void file_reader::rewind() {
  if (::lseek(fd_, 0, SEEK_SET) != 0)
    raise_error(error_code::cannot_open_file, path_, std::strerror(errno));
}

std::size_t file_reader::file_size() const {
  struct stat info;
  return ::fstat(fd_, &info) == 0 ? static_cast<std::size_t>(info.st_size) : 0;
}

unsigned file_reader::permissions() const {
  struct stat info;
  return ::fstat(fd_, &info) == 0 ? static_cast<unsigned>(info.st_mode & 07777) : 0644;
}

file_version file_reader::version() const {
  struct stat info;
  return ::fstat(fd_, &info) == 0 ? version_of(info) : file_version{};
}

file_owner file_reader::owner() const {
  struct stat info;
  if (::fstat(fd_, &info) != 0)
    return {static_cast<unsigned>(::geteuid()), static_cast<unsigned>(::getegid())};
  return owner_of(info);
}

void file_reader::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace zv
