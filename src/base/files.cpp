#include "base/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "base/errors.h"
#include "base/file_lock.h"
#include "base/file_reader.h"
#include "base/removed_on_signal.h"
#include "grid/cp437.h"

namespace zv {
namespace {

std::string temporary_name(const std::string& name) {
  static std::atomic<unsigned> serial{0};
  return name + ".~" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
}

std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// NAME.~PID-N, as temporary_name makes them.
bool is_temporary_of(std::string_view entry, std::string_view base) {
  if (!entry.starts_with(base)) return false;
  entry.remove_prefix(base.size());
  if (!entry.starts_with(".~")) return false;
  entry.remove_prefix(2);
  const std::size_t dash = entry.find('-');
  const auto digits = [](std::string_view d) {
    return !d.empty() &&
           std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  return dash != std::string_view::npos && digits(entry.substr(0, dash)) &&
         digits(entry.substr(dash + 1));
}

// Only called under the file's lock: every writer of `path` takes it, so a
// temporary file of `path` that is there now belongs to a save that was
// stopped (SIGKILL, a power cut) before it could remove it.
void remove_stale_temporaries(const std::string& path) {
  const std::string folder = folder_of(path), base = base_of(path);
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = ::readdir(dir))
    if (is_temporary_of(entry->d_name, base)) ::unlinkat(::dirfd(dir), entry->d_name, 0);
  ::closedir(dir);
}

bool same_contents(file_reader& old, const std::string& other_path) {
  file_reader other(other_path);
  if (old.file_size() != other.file_size()) return false;
  constexpr std::size_t piece = std::size_t{1} << 16;
  const std::unique_ptr<char[]> a(new char[piece]), b(new char[piece]);
  old.rewind();
  for (;;) {
    const std::size_t n = old.read(a.get(), piece);
    std::size_t m = 0;
    while (m < n) {
      const std::size_t got = other.read(b.get() + m, n - m);
      if (got == 0) return false;
      m += got;
    }
    if (n == 0) return other.read(b.get(), 1) == 0;
    if (std::memcmp(a.get(), b.get(), n) != 0) return false;
  }
}

void copy_file(file_reader& from, const std::string& to) {
  file_writer out(to, file_writer::mode::create_new);
  out.set_owner(from.owner());
  out.set_permissions(from.permissions());
  constexpr std::size_t piece = std::size_t{1} << 16;
  const std::unique_ptr<char[]> buffer(new char[piece]);
  from.rewind();
  while (const std::size_t n = from.read(buffer.get(), piece)) out.write({buffer.get(), n});
  out.close(true);
}

// The old file `target` also becomes `backup`, through a temporary name
// beside `name` so that the backup, too, is always a whole file.
void make_backup(file_reader& old, const std::string& target, const std::string& name,
                 const std::string& backup) {
  const std::string temporary = temporary_name(name);
  const removed_on_signal guard(temporary);
  try {
    // No hard links across file systems, on some file systems, or for a
    // file of another user where the system protects them: a copy then.
    if (::link(target.c_str(), temporary.c_str()) != 0) copy_file(old, temporary);
    rename_file(temporary, backup);
    // Still there when the backup was already this very file.
    ::unlink(temporary.c_str());
  } catch (...) {
    ::unlink(temporary.c_str());
    throw;
  }
}

// The renames reach the disk too, not only the file's contents.
void sync_folder(const std::string& path) {
  const int fd = ::open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  const bool failed = ::fsync(fd) != 0 && errno == EIO;
  ::close(fd);
  if (failed) raise_error(error_code::cannot_write_file, folder_of(path), std::strerror(EIO));
}

// The versions of files that this program last read whole or wrote, by the
// full path of the file (not of a symbolic link to it).
std::mutex versions_mutex;
std::map<std::string, file_version>& known_versions() {
  static std::map<std::string, file_version> versions;
  return versions;
}

std::string version_key(const std::string& target) {
  char* const folder = ::realpath(folder_of(target).c_str(), nullptr);
  if (folder == nullptr) return target;
  std::string key = std::string(folder) + "/" + base_of(target);
  std::free(folder);
  return key;
}

void remember_version(const std::string& target, const file_version& version) {
  const std::string key = version_key(target);
  const std::lock_guard lock(versions_mutex);
  known_versions()[key] = version;
}

bool is_known_version(const std::string& target, const file_version& version) {
  const std::string key = version_key(target);
  const std::lock_guard lock(versions_mutex);
  const auto found = known_versions().find(key);
  return found != known_versions().end() && found->second == version;
}

bool is_number(std::string_view d) {
  return !d.empty() && std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The highest N of the names NAME.~N~ beside `name`, 0 when there is none.
unsigned long highest_numbered_backup(const std::string& name) {
  const std::string base = base_of(name) + ".~";
  unsigned long highest = 0;
  DIR* dir = ::opendir(folder_of(name).c_str());
  if (dir == nullptr) return 0;
  while (const dirent* entry = ::readdir(dir)) {
    std::string_view n = entry->d_name;
    if (!n.starts_with(base) || !n.ends_with('~')) continue;
    n.remove_prefix(base.size());
    n.remove_suffix(1);
    if (is_number(n) && n.size() < 10) highest = std::max(highest, std::stoul(std::string(n)));
  }
  ::closedir(dir);
  return highest;
}

// Gives `temporary` the name `to` unless a file has that name already;
// false then, and `temporary` is left as it was.
bool rename_unless_taken(const std::string& temporary, const std::string& to) {
  if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
    return true;
  if (errno == EEXIST) return false;
  // A file system that cannot rename so: a second name, given only when
  // free, and then the first one goes.
  if (errno != EINVAL && errno != ENOSYS)
    raise_error(error_code::cannot_rename_file, temporary + " -> " + to, std::strerror(errno));
  if (::link(temporary.c_str(), to.c_str()) == 0) {
    ::unlink(temporary.c_str());
    return true;
  }
  if (errno == EEXIST) return false;
  raise_error(error_code::cannot_rename_file, temporary + " -> " + to, std::strerror(errno));
}

// The old file `target` also gets the name NAME.~N~ beside `name`, N the
// next free number: a second name for it where the file system allows,
// else a copy that takes its name only when whole. Gives that name.
std::string keep_numbered_backup(file_reader& old, const std::string& target,
                                 const std::string& name) {
  unsigned long n = highest_numbered_backup(name) + 1;
  const auto numbered = [&name](unsigned long k) { return name + ".~" + std::to_string(k) + "~"; };
  for (;; ++n) {
    if (::link(target.c_str(), numbered(n).c_str()) == 0) return numbered(n);
    if (errno != EEXIST) break;
  }
  const std::string temporary = temporary_name(name);
  const removed_on_signal guard(temporary);
  try {
    copy_file(old, temporary);
    while (!rename_unless_taken(temporary, numbered(n))) ++n;
    return numbered(n);
  } catch (...) {
    ::unlink(temporary.c_str());
    throw;
  }
}

// Whether `name` is a file with something in it.
bool holds_something(const std::string& name) {
  struct stat info;
  return ::stat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0;
}

}  // namespace

std::optional<file_version> current_version(const std::string& name) {
  struct stat info;
  if (::stat(name.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return version_of(info);
}

void remember_version_read(const std::string& name, const std::optional<file_version>& before) {
  if (before && current_version(name) == before) remember_version(link_target(name), *before);
}

bool file_to_read(const std::string& name) {
  struct stat info;
  if (::stat(name.c_str(), &info) != 0 && errno == ENOENT) return false;
  const file_reader probe(name);  // raises for what cannot be read
  return true;
}

bool file_exists(const std::string& name) {
  try {
    return file_to_read(name);
  } catch (const runtime_error&) {
    return false;
  }
}

std::string link_target(const std::string& name) {
  std::string path = name;
  // As many links as the system itself follows; a longer chain, or a
  // loop, is left to the open that meets it.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    std::string to(PATH_MAX, '\0');
    const ssize_t n = ::readlink(path.c_str(), to.data(), to.size());
    if (n <= 0) return path;
    to.resize(static_cast<std::size_t>(n));
    const std::size_t slash = path.rfind('/');
    if (to.front() != '/' && slash != std::string::npos) to = path.substr(0, slash + 1) + to;
    path = to;
  }
  return path;
}

void rename_file(const std::string& old_name, const std::string& new_name) {
  if (::rename(old_name.c_str(), new_name.c_str()) != 0)
    raise_error(error_code::cannot_rename_file, old_name + " -> " + new_name, std::strerror(errno));
}

void delete_file(const std::string& name) {
  if (::unlink(name.c_str()) != 0)
    raise_error(error_code::cannot_delete_file, name, std::strerror(errno));
}

std::string read_file_text(const std::string& name) {
  file_reader reader(name);
  if (reader.file_size() > read_file_limit) raise_error(error_code::file_too_long, name);
  // Read one byte past the limit, so that a file that grew since, or one
  // whose size the file system does not tell, is caught as well.
  std::string bytes(std::min(reader.file_size(), read_file_limit) + 1, '\0');
  std::size_t used = 0;
  for (;;) {
    if (used == bytes.size()) {
      if (used > read_file_limit) raise_error(error_code::file_too_long, name);
      bytes.resize(std::min(bytes.size() * 2, read_file_limit + 1));
    }
    const std::size_t n = reader.read(bytes.data() + used, bytes.size() - used);
    if (n == 0) break;
    used += n;
  }
  reader.close();
  if (used > read_file_limit) raise_error(error_code::file_too_long, name);
  bytes.resize(used);
  // Decoded first, as the loader decodes the file, so that the editor shows
  // the same characters that a load reads.
  std::string text = decode_text_file(bytes);
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  const std::size_t ctrl_z = text.find('\x1a');
  if (ctrl_z != std::string::npos) text.resize(ctrl_z);
  return text;
}

std::string backup_name(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = name.rfind('.');
  const bool has_extension = dot != std::string::npos && dot > base;
  return (has_extension ? name.substr(0, dot) : name) + ".bak";
}

save_outcome write_file_with_backup(const std::string& name,
                                    const std::function<void(file_writer&)>& fill) {
  const std::string target = link_target(name);
  const file_lock lock(target);
  remove_stale_temporaries(target);
  if (folder_of(name) != folder_of(target) || base_of(name) != base_of(target))
    remove_stale_temporaries(name);
  std::optional<file_reader> old;
  if (file_to_read(target)) old.emplace(target);

  save_outcome outcome;
  file_version written;
  const std::string temporary = temporary_name(target);
  {
    const removed_on_signal guard(temporary);
    try {
      file_writer writer(temporary, file_writer::mode::create_new);
      if (old) {
        outcome.old_owner = old->owner();
        outcome.new_owner = writer.set_owner(outcome.old_owner);
        writer.set_permissions(old->permissions());
      }
      fill(writer);
      writer.close(true);
      if (old && same_contents(*old, temporary)) {
        ::unlink(temporary.c_str());
        // What this program would have written is that file.
        remember_version(target, old->version());
        return outcome;
      }
      if (old) {
        const std::string backup = backup_name(name);
        // An empty file holds no words to keep.
        const bool empty = old->file_size() == 0;
        if (!empty && !is_known_version(target, old->version()))
          outcome.kept_as = keep_numbered_backup(*old, target, name);
        if (!empty || !holds_something(backup)) make_backup(*old, target, name, backup);
      }
      written = writer.version();
      rename_file(temporary, target);
    } catch (...) {
      ::unlink(temporary.c_str());
      // The old file still has its own name: the save did not happen.
      if (!outcome.kept_as.empty()) ::unlink(outcome.kept_as.c_str());
      throw;
    }
  }
  remember_version(target, written);
  sync_folder(target);
  if (folder_of(name) != folder_of(target)) sync_folder(name);
  return outcome;
}

void write_file_text(const std::string& name, std::string_view text) {
  write_file_with_backup(name, [text](file_writer& out) {
    for (std::size_t i = 0; i < text.size();) {
      const std::size_t end = text.find_first_of("\r\n", i);
      const std::size_t stop = end == std::string_view::npos ? text.size() : end;
      out.write(text.substr(i, stop - i));
      if (stop == text.size()) break;
      out.write(text[stop] == '\n' ? std::string_view("\r\n") : std::string_view(" "));
      i = stop + 1;
    }
  });
}

bool copy_to_new_file(const std::string& from, const std::string& to) {
  file_reader in(from);
  const std::string temporary = temporary_name(to);
  const removed_on_signal guard(temporary);
  try {
    {
      file_writer out(temporary, file_writer::mode::create_new);
      constexpr std::size_t piece = std::size_t{1} << 16;
      const std::unique_ptr<char[]> buffer(new char[piece]);
      while (const std::size_t n = in.read(buffer.get(), piece)) out.write({buffer.get(), n});
      out.close(true);
    }
    if (!rename_unless_taken(temporary, to)) {
      ::unlink(temporary.c_str());
      return false;
    }
  } catch (...) {
    ::unlink(temporary.c_str());
    throw;
  }
  sync_folder(to);
  return true;
}

}  // namespace zv
