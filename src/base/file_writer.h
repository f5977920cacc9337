#pragma once
// A buffered output file that checks every write, the flush and the close,
// so that a full disk or a lost device is reported instead of leaving a
// short file behind silently.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "base/file_version.h"

namespace zv {

// Writes all of `data` to `fd`, again after EINTR and short writes; error
// 1028 with `path` and the cause when a write fails or makes no progress
// (the disk is full).
void write_whole(int fd, const char* data, std::size_t size, const std::string& path);

class file_writer {
 public:
  enum class mode { truncate, create_new };

  // Opens `path` for writing; error 1003 if it cannot be created (with
  // mode::create_new, also when it exists already).
  explicit file_writer(const std::string& path, mode m = mode::truncate);
  ~file_writer();  // closes without reporting: only reached on an error path
  file_writer(const file_writer&) = delete;
  file_writer& operator=(const file_writer&) = delete;

  // Gives the file these permission bits (those of chmod), whatever the
  // umask made of them; error 1003 if it cannot.
  void set_permissions(unsigned bits);

  // Gives the file the owner and group of `wanted` as far as this process
  // may: only a privileged process gives a file to another user, and
  // others may pick only a group they are in. Gives what the file has then.
  // Call it before set_permissions, since a change of owner may clear the
  // set-user-ID and set-group-ID bits.
  file_owner set_owner(const file_owner& wanted);

  // The version of the file as written so far (call it after close's
  // writes have reached the file: see close).
  file_version version() const { return version_; }

  // Error 1028 on any failure.
  void write(std::string_view bytes);
  void put(char c) {
    if (used_ == capacity) flush();
    buffer_[used_++] = c;
  }
  // Writes what is buffered, optionally forces it to the disk (only for
  // regular files), notes the file's version and closes; error 1028 on any
  // failure.
  void close(bool sync = false);

  // Bytes written so far, buffered ones included.
  std::size_t written() const { return flushed_ + used_; }

 private:
  static constexpr std::size_t capacity = 1 << 16;
  void flush();
  void write_all(const char* data, std::size_t size);

  std::string path_;
  int fd_ = -1;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
  std::size_t flushed_ = 0;
  file_version version_;
};

}  // namespace zv
