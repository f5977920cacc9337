#pragma once
// A command of the command line called in the test's own process: the input
// given as its standard input, what it prints kept, with its exit status.
#include <sstream>
#include <string>

#include "cli/cli_io.h"

namespace zv::testing {

struct command_result {
  int status = 0;
  std::string out, err;
  friend bool operator==(const command_result&, const command_result&) = default;
};

// `command` is called with the streams, and returns the exit status;
// `colour`: as if standard output were a terminal that shows colours.
template <class Command>
command_result call_command(Command&& command, const std::string& input = "", bool colour = false) {
  std::istringstream in(input);
  std::ostringstream out, err;
  cli_io io{in, out, err, colour};
  command_result r;
  r.status = command(io);
  r.out = out.str();
  r.err = err.str();
  return r;
}

}  // namespace zv::testing
