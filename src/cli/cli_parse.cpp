#include "cli/cli_parse.h"

#include <algorithm>

#include "service/version.h"

namespace zv {

void set_up_command(CLI::App& app) {
  // A flag takes no value ("--help=yes" is an error); set before the flags
  // are made, so that they all inherit it.
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app.option_defaults()->disable_flag_override();
  app.set_help_flag();  // the commands print their own usage texts
  app.add_flag("-h,--help");
  app.add_flag("--version");
  app.allow_extras(false);
}

std::optional<int> parse_command(CLI::App& app, const std::vector<std::string>& args,
                                 std::string_view usage, cli_io& io) {
  std::vector<std::string> reversed(args.rbegin(), args.rend());  // CLI11 takes them last first
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError& e) {
    io.err << app.get_name() << ": " << e.what() << " (see " << app.get_name() << " --help)\n";
    return exit_status::failure;
  }
  if (app.count("--help") > 0) {
    io.out << usage;
    return exit_status::ok;
  }
  if (app.count("--version") > 0) {
    io.out << "zorvalen " << program_version() << '\n';
    return exit_status::ok;
  }
  return std::nullopt;
}

std::optional<int> parse_command_with_value(std::string_view program, std::string_view name,
                                            std::string& value,
                                            const std::vector<std::string>& args,
                                            std::string_view usage, cli_io& io) {
  CLI::App app("", std::string(program));
  set_up_command(app);
  if (!name.empty()) app.add_option(std::string(name), value);
  return parse_command(app, args, usage, io);
}

}  // namespace zv
