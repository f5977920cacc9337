#pragma once
// The folders that `zorvalen serve` makes for itself and for its sessions.
// Each carries the server's mark: a lock file, "zorvalen-serve.lock", that
// the server holds (flock) for as long as the folder is in use. Another
// server that finds such a folder can thus tell a live one, whose lock is
// held, from one left by a server that was killed (SIGKILL, a power cut),
// whose lock anyone can take. A folder without the mark is never removed:
// it is someone else's.
#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>

namespace zv {

class marked_folder {
 public:
  // Makes the folder `path` (0700) with its mark; nullptr, and the cause in
  // `failed` (errc::file_exists when the name is taken), when it cannot.
  // An existing folder is never taken over.
  static std::unique_ptr<marked_folder> make(const std::filesystem::path& path,
                                             std::error_code& failed);
  // The same under a new name: `pattern` ends in "XXXXXX" (mkdtemp).
  static std::unique_ptr<marked_folder> make_unique(const std::filesystem::path& pattern,
                                                    std::error_code& failed);
  // Removes the folder and what is in it, the mark last, then lets go.
  ~marked_folder();
  marked_folder(const marked_folder&) = delete;
  marked_folder& operator=(const marked_folder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The mark's descriptor: a process that has it shares the lock.
  int lock_fd() const { return fd_; }

 private:
  marked_folder(std::filesystem::path path, int lock_fd) : path_(std::move(path)), fd_(lock_fd) {}
  std::filesystem::path path_;
  int fd_;  // the mark, locked
};

// The name of the mark inside a marked folder.
extern const char* const folder_mark_name;

// Removes the folders in `parent` whose names start with `prefix`, that
// this user owns and that carry a mark nobody holds: those of servers that
// ended without removing them. How many it removed.
int remove_abandoned_folders(const std::filesystem::path& parent, std::string_view prefix);

}  // namespace zv
