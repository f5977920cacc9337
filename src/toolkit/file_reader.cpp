/*
 * Reads a file through one descriptor, which the object holds from its constructor until close()
 * or the destructor. read gives one piece, read_all repeats it from the current position until a
 * read gives nothing, and rewind goes back for another pass.
 */
#include "toolkit/file_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "toolkit/errors.h"

namespace zv {

file_reader::file_reader(const std::string& path) : path_(path) {
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) raise_error(error_code::cannot_open_file, path + ": " + std::strerror(errno));
  struct stat info;
  if (::fstat(fd_, &info) != 0 || S_ISDIR(info.st_mode)) {
    // The destructor does not run for an object whose constructor throws, so the descriptor is
    // given back here.
    close();
    raise_error(error_code::cannot_open_file, path + ": not a file");
  }
}

file_reader::~file_reader() { close(); }

std::size_t file_reader::read(char* data, std::size_t size) {
  for (;;) {
    const ssize_t n = ::read(fd_, data, size);
    if (n >= 0) return static_cast<std::size_t>(n);
    // A read interrupted by a signal before any byte came is simply tried again.
    if (errno != EINTR)
      raise_error(error_code::cannot_open_file, path_ + ": " + std::strerror(errno));
  }
}

std::size_t file_reader::read_all(big_block& into) {
  // One byte more than the reported size, so that the read that finds the
  // end needs no more room.
  into.reserve(file_size() + 1);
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
    raise_error(error_code::cannot_open_file, path_ + ": " + std::strerror(errno));
}

std::size_t file_reader::file_size() const {
  struct stat info;
  return ::fstat(fd_, &info) == 0 ? static_cast<std::size_t>(info.st_size) : 0;
}

void file_reader::close() {
  if (fd_ >= 0) ::close(fd_);
  // Marks it closed, so a second close() cannot hit a descriptor number reused since.
  fd_ = -1;
}

}  // namespace zv
