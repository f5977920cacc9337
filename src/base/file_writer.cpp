/*
 * Gathers output in a 64 KiB buffer and sends it to one descriptor. Small pieces wait in the
 * buffer until one no longer fits; then flush hands them to write_all, which loops in write_whole
 * until the kernel has taken every byte. The caller must call close to get the last buffered bytes
 * out, since the destructor drops them.
 */
#include "base/file_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/errors.h"

namespace zv {

file_writer::file_writer(const std::string& path, mode m)
    : path_(path), buffer_(new char[capacity]) {
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (m == mode::create_new ? O_EXCL : O_TRUNC);
  fd_ = ::open(path.c_str(), flags, 0666);
  if (fd_ < 0) raise_error(error_code::cannot_create_file, path, std::strerror(errno));
}

void file_writer::set_permissions(unsigned bits) {
  if (::fchmod(fd_, static_cast<mode_t>(bits)) != 0)
    raise_error(error_code::cannot_create_file, path_, std::strerror(errno));
}

file_owner file_writer::set_owner(const file_owner& wanted) {
  struct stat info;
  if (::fstat(fd_, &info) != 0) return wanted;
  if (owner_of(info) == wanted) return wanted;
  // Owner and group change together or not at all, so after a refusal the group is tried alone; -1
  // leaves the user as it is. The fstat below tells what took effect.
  if (::fchown(fd_, wanted.user, wanted.group) != 0)
    ::fchown(fd_, static_cast<uid_t>(-1), wanted.group);
  return ::fstat(fd_, &info) == 0 ? owner_of(info) : wanted;
}

file_writer::~file_writer() {
  if (fd_ >= 0) ::close(fd_);
}

void write_whole(int fd, const char* data, std::size_t size, const std::string& path) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    // A write that makes no progress would loop for ever; treat it as full.
    if (n <= 0)
      raise_error(error_code::cannot_write_file, path, std::strerror(n < 0 ? errno : ENOSPC));
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

void file_writer::write_all(const char* data, std::size_t size) {
  write_whole(fd_, data, size, path_);
  flushed_ += size;
}

void file_writer::flush() {
  const std::size_t used = used_;
  // Cleared first, so that a failed write is not repeated by a later flush.
  used_ = 0;
  write_all(buffer_.get(), used);
}

void file_writer::write(std::string_view bytes) {
  // With 65000 bytes buffered, 536 more still fit; 537 cause a flush and then start the empty
  // buffer.
  if (bytes.size() <= capacity - used_) {
    std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
    return;
  }
  flush();
  if (bytes.size() >= capacity) {
    write_all(bytes.data(), bytes.size());
  } else {
    std::memcpy(buffer_.get(), bytes.data(), bytes.size());
    used_ = bytes.size();
  }
}

void file_writer::close(bool sync) {
  if (fd_ < 0) return;
  flush();
  struct stat info;
  const bool known = ::fstat(fd_, &info) == 0;
  if (sync && known && S_ISREG(info.st_mode) && ::fsync(fd_) != 0)
    raise_error(error_code::cannot_write_file, path_, std::strerror(errno));
  // After the fsync: on some file systems the time of change is settled
  // only once the data is written.
  if (known && ::fstat(fd_, &info) == 0) version_ = version_of(info);
  const int fd = fd_;
  // Cleared before the close, so that the destructor does not close the same number again if this
  // raises.
  fd_ = -1;
  if (::close(fd) != 0) raise_error(error_code::cannot_write_file, path_, std::strerror(errno));
}

}  // namespace zv
