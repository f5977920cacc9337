#pragma once
// Parsing the arguments of one command with CLI11, the same way for every
// command: GNU conventions ("--name VALUE", "--name=VALUE", options before
// or after the operands, "--" ends the options), "-h"/"--help" and
// "--version" in every command, a repeated option keeps its last value, and
// an unknown option or a bad value is one line on standard error with exit
// status 2.
#include <CLI/CLI.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli_io.h"
#include "cli/command_arguments.h"

namespace zv {

// Gives a CLI11 parser of a command ("zorvalen analyse") --help, --version
// and the conventions above; the command adds its own options.
void set_up_command(CLI::App& app);

// Parses `args` (the arguments after the command's name). Nothing when the
// command is to run; otherwise the exit status, its text already written:
// the usage for --help, the version for --version, the error line.
std::optional<int> parse_command(CLI::App& app, const std::vector<std::string>& args,
                                 std::string_view usage, cli_io& io);

}  // namespace zv
