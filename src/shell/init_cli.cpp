/*
 * Puts the shipped starter files into a folder, one by one, and tells which were copied and which
 * were already there. The arguments are settled first, then the source folder is found, and only
 * then is anything made on the disk. An error ends the command at once, but files copied before it
 * stay, and a second run reports them as kept.
 */
#include "shell/init_cli.h"

#include <filesystem>

#include "shell/cli_parse.h"
#include "shell/starter_files.h"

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

int init_command(const std::vector<std::string>& args, cli_io& io) {
  std::string folder = ".";
  CLI::App app("", "zorvalen init");
  set_up_command(app);
  app.add_option("folder", folder);
  if (const auto status = parse_command(app, args, init_usage, io)) return *status;

  const std::optional<fs::path> from = starter_folder();
  if (!from) {
    io.err << "zorvalen init: the shipped files are not to be found (share/zorvalen beside the "
              "program's bin/)\n";
    return exit_status::failure;
  }
  std::error_code error;
  // Makes missing parents too; a folder that exists already is no error, so the test below looks
  // at the error code and not at the result.
  fs::create_directories(folder, error);
  if (error) {
    io.err << "zorvalen init: cannot make the folder " << folder << ": " << error.message() << '\n';
    return exit_status::failure;
  }
  for (const char* name : starter_file_names) {
    const fs::path target = fs::path(folder) / name;
    // symlink_status does not follow links, so even a link that leads nowhere counts as being
    // there and is kept.
    if (fs::exists(fs::symlink_status(target, error))) {
      io.out << "kept " << target.string() << " (already there)\n";
      continue;
    }
    // copy_options::none refuses to replace a file, also one that appears
    // between the test above and the copy.
    if (!fs::copy_file(*from / name, target, fs::copy_options::none, error)) {
      io.err << "zorvalen init: cannot copy " << name << " to " << target.string() << ": "
             << error.message() << '\n';
      return exit_status::failure;
    }
    io.out << "copied " << target.string() << '\n';
  }
  return exit_status::ok;
}

}  // namespace zv
