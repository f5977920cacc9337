#pragma once
// `zorvalen serve` lives in a module of its own, zorvalen-serve.so, which
// only that command loads: the HTTP library, and the TLS and compression
// libraries below it, then cost the other commands and the interactive
// program nothing at start. The module exports one function, found by name.
#include <filesystem>
#include <string>
#include <vector>

#include "cli/cli_io.h"

namespace zv {

inline constexpr char serve_module_name[] = "zorvalen-serve.so";
// The name carries the number of the calling convention below, so that a
// module of another convention is not called at all.
inline constexpr char serve_entry_name[] = "zorvalen_serve_entry_1";
// `version` is the loading program's; the module refuses to run for a
// program of another version. `args` are the arguments after "serve".
using serve_entry = int(const char* version, const std::vector<std::string>& args, cli_io& io);

// Where the module of the program at `program` may be, in the order tried:
// beside it (a build folder), then where the install puts it.
std::vector<std::filesystem::path> serve_module_places(const std::filesystem::path& program);

// Loads the module and runs `zorvalen serve` with `args`; a one-line error
// and exit status 2 when the module cannot be found or loaded.
int run_serve_module(const std::vector<std::string>& args, cli_io& io);

}  // namespace zv
