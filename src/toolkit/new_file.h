#pragma once
// A file of a folder written as a new file: under a temporary name beside
// it, created with O_CREAT | O_EXCL | O_NOFOLLOW (mode 0666 less the
// umask), then renamed over the name. Whatever stood under the name before
// (a symbolic link, a hard link to another file, a FIFO, an older file) is
// replaced by the rename, never written through or opened, so the file a
// link leads to stays as it was and nothing waits for a FIFO's reader. Until
// commit() the name keeps what it had, and a write that fails (a full disk)
// leaves no empty or partial file: the temporary one is removed, also when
// a signal ends the process meanwhile.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "toolkit/removed_on_signal.h"

namespace zv {

class new_file {
 public:
  // `folder` (a path to it) must exist; `name` is a plain file name in it.
  // Error 1003 when the temporary file cannot be created.
  new_file(const std::string& folder, const std::string& name);
  // Removes the temporary file unless commit() has renamed it.
  ~new_file();
  new_file(const new_file&) = delete;
  new_file& operator=(const new_file&) = delete;

  // Error 1028 on any failure (the temporary file stays until the
  // destructor removes it).
  void write(std::string_view bytes);
  // Writes what is buffered, forces it to the disk, closes the file and
  // renames it over the name: error 1028, or 1073 when the rename fails
  // (the name is a folder, say).
  void commit();

  // FOLDER/NAME, as the errors name it.
  const std::string& path() const { return path_; }

 private:
  void flush();

  std::string folder_;
  std::string name_;
  std::string temporary_;  // in the folder
  std::string path_;
  int folder_fd_ = -1;
  int fd_ = -1;
  bool committed_ = false;
  std::unique_ptr<removed_on_signal> guard_;
  std::string buffer_;
};

}  // namespace zv
