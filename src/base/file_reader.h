#pragma once
// An input file read in pieces, for readers that must not hold a large file
// in memory at once.
#include <cstddef>
#include <string>

#include "base/big_block.h"
#include "base/file_version.h"

namespace zv {

class file_reader {
 public:
  // Error 1002, with the cause, if `path` cannot be opened for reading or
  // is not a regular file: a folder, a device or a FIFO is refused before
  // it is opened, so that nothing blocks or reads for ever.
  explicit file_reader(const std::string& path);
  ~file_reader();
  file_reader(const file_reader&) = delete;
  file_reader& operator=(const file_reader&) = delete;

  // Reads up to `size` bytes; 0 at the end of the file. Error 1002 when
  // the read fails.
  std::size_t read(char* data, std::size_t size);
  // Reads the rest of the file into `into`, from its first byte on, in
  // large reads; room for the size the file system reports is made before
  // the first, and more if the file turns out longer. Gives the number of
  // bytes read. Error 1002 when a read fails.
  std::size_t read_all(big_block& into);
  // Reads up to `size` bytes from `offset` on, without moving where read
  // goes on: several threads may read parts of the file at once. 0 at the
  // end of the file. Error 1002 when the read fails.
  std::size_t read_at(char* data, std::size_t size, std::size_t offset);
  // Starts again from the first byte.
  void rewind();
  // The size of the file as the file system reports it now.
  std::size_t file_size() const;
  // The file's permission bits (those of chmod).
  unsigned permissions() const;
  // The version opened, and its owner and group.
  file_version version() const;
  file_owner owner() const;
  void close();

 private:
  std::string path_;
  int fd_ = -1;
};

// Why `mode` (a stat st_mode) is not that of a regular file, in words.
const char* not_a_regular_file(unsigned mode);

}  // namespace zv
