#pragma once
// Files of a folder written as new files: each under a temporary name in
// the folder, created with O_CREAT | O_EXCL | O_NOFOLLOW (mode 0666 less the
// umask), then renamed over its name. Whatever stood under the name before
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

#include "base/removed_on_signal.h"

namespace zv {

// The folder, open for as many new files as its user writes, one after
// the other: they share one temporary name (free again once a file has
// been renamed), which stays registered for removal on a signal.
class new_file_folder {
 public:
  // `folder` (a path to it) must exist; error 1003 when it cannot be opened.
  explicit new_file_folder(const std::string& folder);
  ~new_file_folder();
  new_file_folder(const new_file_folder&) = delete;
  new_file_folder& operator=(const new_file_folder&) = delete;

 private:
  friend class new_file;
  // Creates the temporary file, under a further name when something (left
  // by a process that was killed, or put there on purpose) has the name:
  // O_EXCL never opens what is there. Gives its descriptor; error 1003.
  int create_temporary(const std::string& for_path);
  void choose_temporary();

  std::string path_;
  int fd_ = -1;
  unsigned serial_ = 0;
  std::string temporary_;
  std::unique_ptr<removed_on_signal> guard_;
  // The buffer of the folder's new file, kept from one file to the next:
  // allocating it for each small file costs more than filling it.
  std::string buffer_;
};

class new_file {
 public:
  // `name` is a plain file name in the folder; error 1003 when the
  // temporary file cannot be created. One new file of a folder at a time.
  new_file(new_file_folder& folder, const std::string& name);
  // Removes the temporary file unless commit() has renamed it.
  ~new_file();
  new_file(const new_file&) = delete;
  new_file& operator=(const new_file&) = delete;

  // Error 1028 on any failure (the temporary file stays until the
  // destructor removes it).
  void write(std::string_view bytes);
  // Writes what is buffered, closes the file and renames it over the name:
  // error 1028, or 1073 when the rename fails (the name is a folder, say).
  void commit();

  // FOLDER/NAME, as the errors name it.
  const std::string& path() const { return path_; }

 private:
  void flush();
  // commit()'s replacing of an older file by exchanging names; false when
  // the rename has to do it.
  bool exchanged_with_older();

  new_file_folder& folder_;
  std::string name_;
  std::string path_;
  int fd_ = -1;
  bool committed_ = false;
  std::string& buffer_;  // the folder's
};

}  // namespace zv
