/*
 * Checks, renames, deletes, reads and replaces whole files, with failed operations raised as
 * numbered errors. read_file_text gathers the bytes up to a limit, then decodes and trims them;
 * write_file_text converts the line ends and passes through write_file_with_backup. That one
 * completes a temporary file before it touches the real name, and then works by renames alone, so
 * its order of steps must be kept.
 */
#include "toolkit/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "toolkit/cp437.h"
#include "toolkit/errors.h"
#include "toolkit/file_reader.h"

namespace zv {
namespace {

// The process number keeps running programs apart and the counter keeps calls within one apart:
// "a.len" gives "a.len.~812-0", then "a.len.~812-1" in process 812. The folder stays the same
// because rename cannot cross file systems.
std::string temporary_name(const std::string& name) {
  static std::atomic<unsigned> serial{0};
  return name + ".~" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
}

bool name_taken(const std::string& name) {
  struct stat info;
  // lstat does not follow a symbolic link, so a link that leads nowhere still counts as taken.
  return ::lstat(name.c_str(), &info) == 0;
}

}  // namespace

bool file_exists(const std::string& name) {
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info;
  const bool file = ::fstat(fd, &info) == 0 && !S_ISDIR(info.st_mode);
  ::close(fd);
  return file;
}

void rename_file(const std::string& old_name, const std::string& new_name) {
  if (::rename(old_name.c_str(), new_name.c_str()) != 0)
    raise_error(error_code::cannot_rename_file,
                old_name + " -> " + new_name + ": " + std::strerror(errno));
}

void delete_file(const std::string& name) {
  if (::unlink(name.c_str()) != 0)
    raise_error(error_code::cannot_delete_file, name + ": " + std::strerror(errno));
}

std::string read_file_text(const std::string& name) {
  file_reader reader(name);
  if (reader.file_size() > read_file_limit) raise_error(error_code::file_too_long, name);
  // Read one byte past the limit, so that a file that grew since, or one
  // whose size the file system does not tell, is caught as well.
  std::string bytes(std::min(reader.file_size(), read_file_limit) + 1, '\0');
  std::size_t used = 0;
  for (;;) {
    // A file reported as 0 bytes starts with a buffer of 1, which doubles to 2, 4, 8 and so on, at
    // most to the limit plus one. A buffer filled at that last size proves the file too long.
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
  // The dot must lie beyond the first character of the file name itself: "a.b/text" gives
  // "a.b/text.bak", and ".profile" gives ".profile.bak".
  const bool has_extension = dot != std::string::npos && dot > base;
  return (has_extension ? name.substr(0, dot) : name) + ".bak";
}

void write_file_with_backup(const std::string& name,
                            const std::function<void(file_writer&)>& fill) {
  const std::string temporary = temporary_name(name);
  ::unlink(temporary.c_str());
  try {
    file_writer writer(temporary, file_writer::mode::create_new);
    fill(writer);
    // Closed inside the try, so that an error found only on closing still removes the temporary
    // file before any rename.
    writer.close(true);
  } catch (...) {
    ::unlink(temporary.c_str());
    throw;
  }
  try {
    if (name_taken(name)) rename_file(name, backup_name(name));
    rename_file(temporary, name);
  } catch (...) {
    ::unlink(temporary.c_str());
    throw;
  }
}

void write_file_text(const std::string& name, std::string_view text) {
  write_file_with_backup(name, [text](file_writer& out) {
    // Each round writes the run before the next line end and then its replacement: "a\nb\rc" goes
    // out as a, carriage return and line feed, b, a blank, c.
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

}  // namespace zv
