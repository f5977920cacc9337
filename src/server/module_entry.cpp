// The entry point of zorvalen-serve.so, the module that `zorvalen serve`
// loads (cli/serve_loader.h). It is the module's only visible symbol.
#include <cstring>
#include <type_traits>

#include "cli/serve_loader.h"
#include "server/serve_command.h"
#include "service/version.h"

extern "C" __attribute__((visibility("default"))) int zorvalen_serve_entry_1(
    const char* version, const std::vector<std::string>& args, zv::cli_io& io) {
  // The strings and streams passed in are laid out as the program's build
  // made them; a module of another version may not agree.
  if (std::strcmp(version, zv::program_version()) != 0) {
    io.err << "zorvalen serve: the server module is of version " << zv::program_version()
           << ", the program of " << version << "\n";
    return zv::exit_status::failure;
  }
  return zv::serve_command(args, io);
}

// The loader calls it by this type; a change to either fails to build.
static_assert(std::is_same_v<decltype(zorvalen_serve_entry_1), zv::serve_entry>);
