#pragma once
// The arguments of a command that takes at most one value, parsed as every
// command's are (cli_parse.h) without the command's file compiling CLI11,
// which is slow to compile.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli_io.h"

namespace zv {

// `name` is the command's option ("--lexicon") or operand ("folder"), none
// when empty; `value` is left as it is when not given; `program` names the
// command ("zorvalen init") in its errors. Nothing when the command is to
// run; otherwise the exit status, its text already written: the usage for
// --help, the version for --version, the error line.
std::optional<int> parse_command_with_value(std::string_view program, std::string_view name,
                                            std::string& value,
                                            const std::vector<std::string>& args,
                                            std::string_view usage, cli_io& io);

}  // namespace zv
