/*
 * Fills a folder with the starter files, taking them one by one and telling for each whether it
 * was copied or kept. The source folder is looked up before the target folder is made, so a failed
 * lookup leaves nothing behind. The first copy that fails ends the run with a failure status, and
 * files copied before it stay.
 */
#include "cli/init_cli.h"

#include <filesystem>

#include "base/errors.h"
#include "base/files.h"
#include "cli/command_arguments.h"
#include "service/starter_files.h"

namespace zv {

const char* const init_usage =
    "Usage: zorvalen init [FOLDER]\n"
    "Copies the shipped lexicon (analisis.len), help (analisis.hlp) and tutorial\n"
    "(analisis.tut) into FOLDER (default: the current folder; made when missing), so\n"
    "that the program started there finds them. A file that is there already is\n"
    "kept as it is, never overwritten. Says what it copied and what it kept.\n"
    "\n"
    "  -h, --help       show this text;  --version  show the version\n";

namespace fs = std::filesystem;

namespace {

// What the error says after the file's name: "No space left on device".
std::string cause_of(const runtime_error& e) {
  // Cuts after the last colon and space, so "a: b: No space left on device" gives "No space left
  // on device"; a text without them is given whole.
  const std::string what = e.what();
  const std::size_t colon = what.rfind(": ");
  return colon == std::string::npos ? what : what.substr(colon + 2);
}

}  // namespace

int init_command(const std::vector<std::string>& args, cli_io& io) {
  std::string folder = ".";
  if (const auto status =
          parse_command_with_value("zorvalen init", "folder", folder, args, init_usage, io))
    return *status;

  const std::optional<fs::path> from = starter_folder();
  if (!from) {
    io.err << "zorvalen init: the shipped files are not to be found (share/zorvalen beside the "
              "program's bin/)\n";
    return exit_status::failure;
  }
  std::error_code error;
  // A folder that exists already is no error here, and missing parents are made as well.
  fs::create_directories(folder, error);
  if (error) {
    io.err << "zorvalen init: cannot make the folder " << folder << ": " << error.message() << '\n';
    return exit_status::failure;
  }
  for (const char* name : starter_file_names) {
    const fs::path target = fs::path(folder) / name;
    // The status is that of a link itself, not of its target, so even a link that points nowhere
    // counts as there and is kept.
    if (fs::exists(fs::symlink_status(target, error))) {
      io.out << "kept " << target.string() << " (already there)\n";
      continue;
    }
    // Through a temporary file, so that a full disk leaves no short file
    // that a later init would keep; a file that appears meanwhile is kept.
    bool copied = false;
    try {
      copied = copy_to_new_file((*from / name).string(), target.string());
    } catch (const runtime_error& e) {
      io.err << "zorvalen init: cannot copy " << name << " to " << target.string() << ": "
             << cause_of(e) << '\n';
      return exit_status::failure;
    }
    if (!copied) {
      io.out << "kept " << target.string() << " (already there)\n";
      continue;
    }
    io.out << "copied " << target.string() << '\n';
  }
  // Kept files count as success, so running the command again gives status 0.
  return exit_status::ok;
}

}  // namespace zv
