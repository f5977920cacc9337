#pragma once
// The options of the command-line commands: "--name VALUE", "--name=VALUE"
// and flags, anywhere among the other arguments, up to a "--" after which
// every argument is an operand. The grammar is this small, so a parser of a
// few lines serves better than a library (see the README).
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zv {

struct option_kind {
  std::string_view name;  // without the leading "--"
  bool takes_value = true;
};

struct parsed_options {
  std::map<std::string, std::string, std::less<>> values;  // flags map to ""
  std::vector<std::string> operands;
  std::string error;  // empty when the arguments are good

  bool has(std::string_view name) const { return values.find(name) != values.end(); }
  std::string value_or(std::string_view name, std::string fallback) const;
};

// A repeated option keeps its last value. "-" alone is an operand; any
// other argument that starts with "-" must be one of `known`.
parsed_options parse_options(const std::vector<std::string>& args,
                             const std::vector<option_kind>& known);

}  // namespace zv
