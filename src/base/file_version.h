#pragma once
// What tells one version of a file from another, and whose a file is.
#include <sys/stat.h>

#include <cstdint>

namespace zv {

// One version of a file: the file itself (its device and inode), its size
// and the time of its last change. A file replaced by a rename, or changed
// in place, is another version.
struct file_version {
  std::uint64_t device = 0, inode = 0, size = 0;
  std::int64_t changed_ns = 0;
  bool operator==(const file_version&) const = default;
};

// Whose a file is: its owner and its group.
struct file_owner {
  unsigned user = 0, group = 0;
  bool operator==(const file_owner&) const = default;
};

// The version that `info`, a stat of the file, describes.
inline file_version version_of(const struct stat& info) {
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
          static_cast<std::uint64_t>(info.st_size),
          static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

inline file_owner owner_of(const struct stat& info) {
  return {static_cast<unsigned>(info.st_uid), static_cast<unsigned>(info.st_gid)};
}

}  // namespace zv
