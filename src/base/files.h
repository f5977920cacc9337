#pragma once
// File services. Names are relative to the current directory; contents are
// code page 437 bytes. Every failure raises a numbered run-time error.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/file_version.h"
#include "base/file_writer.h"

namespace zv {

// Large enough for the text of a lexicon file of a million words.
inline constexpr std::size_t read_file_limit = std::size_t{64} << 20;

// True when `name` is a regular file that can be opened for reading.
// Nothing else is opened, so a FIFO or a device never makes it wait.
bool file_exists(const std::string& name);

// Whether there is a file to read under `name`: false when nothing stands
// there (a symbolic link to nothing included), true for a regular file that
// can be read. Anything else is error 1002 with its cause: a file that
// cannot be read, a folder, a device, a FIFO. A file that is there is never
// taken for a missing one.
bool file_to_read(const std::string& name);

// The file that `name` stands for: `name` itself, or where the chain of
// symbolic links that it is leads (a file that need not exist yet).
std::string link_target(const std::string& name);

// Gives `old_name` the name `new_name`, replacing any file of that name
// (in one step, so `new_name` is never missing on the way); error 1073.
void rename_file(const std::string& old_name, const std::string& new_name);

// Error 1072, also when there is no such file.
void delete_file(const std::string& name);

// The whole file as code page 437 (converted from UTF-8 when it is UTF-8),
// without carriage returns and cut at the first Ctrl-Z. Error 1002 when it
// cannot be opened (a missing file too), 1026 above read_file_limit.
std::string read_file_text(const std::string& name);

// `name` with its extension replaced by ".bak" ("analisis.len" gives
// "analisis.bak"; a name without one gets ".bak" added).
std::string backup_name(const std::string& name);

// The version of the file that `name` stands for now (through symbolic
// links); nothing when there is none.
std::optional<file_version> current_version(const std::string& name);

// Notes that this program holds the contents of the file `name` as it was
// at `before`, when `name` still stands for that version: a reader calls it
// after reading the whole file, with the version it found before it began,
// so that a file replaced meanwhile is not taken for the one it read.
void remember_version_read(const std::string& name, const std::optional<file_version>& before);

// What a save did besides writing the file, for the caller to tell.
struct save_outcome {
  // The name that now keeps the file found under `name`, when this program
  // had neither read nor written that version ("" otherwise).
  std::string kept_as;
  // The old file's owner and group, and those the new file has: they differ
  // where this process may not give a file away.
  file_owner old_owner, new_owner;
};

// Replaces the file `name` without ever losing it, under the file's lock
// (file_lock.h). `fill` writes the new contents to a temporary file beside
// it, NAME.~PID-N, with the old file's owner and group (as far as this
// process may give them) and permission bits, which is closed and forced to
// the disk. When it holds exactly the bytes of the old file, it is dropped
// and no file changes, so the backup keeps the last different version.
// Otherwise the old file gets a second name that then replaces the
// backup_name (a hard link, or a copy where the file system has none), the
// temporary file is renamed over `name`, and the folder is forced to the
// disk: `name` names a complete file at every moment. A symbolic link
// `name` stays as it is and the file it leads to is replaced; the backup
// stands beside the link. Temporary files of earlier saves of `name` that
// were stopped without cleaning up are removed first.
//
// No saved version is lost, whatever the order of loads and saves:
// - an old file that is not the version this program last read whole
//   (remember_version_read) or wrote here also keeps a name of its own,
//   NAME.~N~ beside `name`, N one more than the highest one there: a save
//   before any load, or after another program changed the file, replaces
//   words this program never had;
// - an empty old file never replaces a backup that holds something.
//
// An existing `name` that cannot be read, or is not a regular file, is
// error 1002 and nothing is written. On any failure the temporary file and
// a NAME.~N~ made on the way are removed, and the error (1002, 1003, 1028
// or 1073, or whatever `fill` raised) goes on to the caller.
save_outcome write_file_with_backup(const std::string& name,
                                    const std::function<void(file_writer&)>& fill);

// Writes `text` through write_file_with_backup with every line feed as
// carriage return and line feed, and every carriage return as a blank.
void write_file_text(const std::string& name, std::string_view text);

// Copies the file `from` to `to`, which must not exist: through a
// temporary file beside `to` (NAME.~PID-N, made with the permissions that
// the umask leaves), forced to the disk and then given the name `to` only
// if nothing has taken it meanwhile. A failed copy, a full disk included,
// leaves no file `to` and no temporary one. False when `to` was there
// already (nothing is written); error 1002, 1003, 1028 or 1073 otherwise.
bool copy_to_new_file(const std::string& from, const std::string& to);

}  // namespace zv
