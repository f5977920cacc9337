/*
 * Finds the server's shared library near the running program, loads it and hands control to its
 * entry function, whose result becomes the exit status. The search starts from the program's real
 * location, so the working folder plays no part. A failure before that call is told in one line on
 * io.err.
 */
#include "cli/serve_loader.h"

#include <dlfcn.h>

#include "service/version.h"

#ifndef ZV_SERVE_MODULE_DIR
#define ZV_SERVE_MODULE_DIR "../lib/zorvalen"
#endif

namespace zv {

namespace fs = std::filesystem;

std::vector<fs::path> serve_module_places(const fs::path& program) {
  std::error_code error;
  const fs::path bin = fs::weakly_canonical(program, error).parent_path();
  // For a program in /usr/bin and the default folder, the second place is in /usr/lib/zorvalen;
  // lexically_normal folds the ".." without touching the disk.
  return {bin / serve_module_name,
          (bin / ZV_SERVE_MODULE_DIR).lexically_normal() / serve_module_name};
}

int run_serve_module(const std::vector<std::string>& args, cli_io& io) {
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  fs::path module;
  if (!error)
    for (const fs::path& place : serve_module_places(self))
      if (fs::is_regular_file(place, error)) {
        module = place;
        break;
      }
  // Also reached when /proc/self/exe could not be read.
  if (module.empty()) {
    io.err << "zorvalen serve: cannot find " << serve_module_name
           << " beside the program or in " ZV_SERVE_MODULE_DIR "/ from it\n";
    return exit_status::failure;
  }
  // Never closed: the server's threads and static objects live until the
  // process ends.
  void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    io.err << "zorvalen serve: cannot load the server: " << dlerror() << "\n";
    return exit_status::failure;
  }
  auto* entry = reinterpret_cast<serve_entry*>(dlsym(handle, serve_entry_name));
  if (entry == nullptr) {
    io.err << "zorvalen serve: " << module.string() << " is not a server of this program\n";
    return exit_status::failure;
  }
  return entry(program_version(), args, io);
}

}  // namespace zv
