#pragma once
// `zorvalen serve [--host ADDRESS] [--port N] [--lexicon FILE]
// [--sessions N] [--folder DIR] [--sessions-on-network]`: the web server
// (web_server.h) until SIGTERM, SIGINT, SIGHUP or SIGQUIT, which end it
// cleanly: requests in flight finish, the sessions end and their folders
// go, the port is freed.
#include <string>
#include <vector>

#include "cli/cli_io.h"

namespace zv {

extern const char* const serve_usage;

// `args` are the arguments after "serve".
int serve_command(const std::vector<std::string>& args, cli_io& io);

}  // namespace zv
