#pragma once
// File services. Names are relative to the current directory; contents are
// code page 437 bytes. Every failure raises a numbered run-time error.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "toolkit/file_writer.h"

namespace zv {

// Large enough for the text of a lexicon file of a million words.
inline constexpr std::size_t read_file_limit = std::size_t{64} << 20;

// True when `name` is a file that can be opened for reading.
bool file_exists(const std::string& name);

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

// Replaces the file `name` without ever losing it: `fill` writes the new
// contents to a temporary file in the same folder, which is closed and
// forced to the disk; only then an existing `name` becomes its backup_name
// (replacing an older backup) and the temporary file becomes `name`. So at
// every moment `name` or its backup holds the last complete file. On any
// failure the temporary file is removed and the error (1003, 1028 or 1073,
// or whatever `fill` raised) goes on to the caller.
void write_file_with_backup(const std::string& name, const std::function<void(file_writer&)>& fill);

// Writes `text` through write_file_with_backup with every line feed as
// carriage return and line feed, and every carriage return as a blank.
void write_file_text(const std::string& name, std::string_view text);

}  // namespace zv
