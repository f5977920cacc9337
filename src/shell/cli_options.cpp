/*
 * Sorts command-line arguments into option values and operands in one pass from left to right. The
 * first bad argument stops the pass with error set, so callers must look at error before they use
 * the rest.
 */
#include "shell/cli_options.h"

#include <algorithm>

namespace zv {

std::string parsed_options::value_or(std::string_view name, std::string fallback) const {
  const auto it = values.find(name);
  return it == values.end() ? fallback : it->second;
}

parsed_options parse_options(const std::vector<std::string>& args,
                             const std::vector<option_kind>& known) {
  parsed_options result;
  bool options_ended = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (options_ended || arg == "-" || arg.empty() || arg[0] != '-') {
      result.operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    if (arg.size() < 3 || arg[1] != '-') {
      result.error = "unknown option " + arg;
      return result;
    }
    // Only the first "=" divides: "--log=a=b" gives the name "log" and the value "a=b".
    const std::size_t equals = arg.find('=');
    const std::string name =
        arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
    const auto kind = std::find_if(known.begin(), known.end(),
                                   [&name](const option_kind& s) { return s.name == name; });
    if (kind == known.end()) {
      result.error = "unknown option --" + name;
      return result;
    }
    if (!kind->takes_value) {
      if (equals != std::string::npos) {
        result.error = "option --" + name + " takes no value";
        return result;
      }
      result.values[name] = "";
      continue;
    }
    // "--name=" gives an empty value, which is not a missing one.
    if (equals != std::string::npos) {
      result.values[name] = arg.substr(equals + 1);
    } else if (i + 1 < args.size()) {
      // The next argument is taken whatever it looks like, even "--" or another option, and the
      // increment keeps it from being read again.
      result.values[name] = args[++i];
    } else {
      result.error = "option --" + name + " needs a value";
      return result;
    }
  }
  return result;
}

}  // namespace zv
