#pragma once
// The streams and the terminal facts that a command-line command works
// with; the tests give string streams.
#include <istream>
#include <ostream>

namespace zv {

struct cli_io {
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
  bool colour = false;  // standard output is a terminal and NO_COLOR is not set
};

namespace exit_status {
inline constexpr int ok = 0;
inline constexpr int not_recognised = 1;  // analyse: some sentence was not recognised
inline constexpr int failure = 2;         // bad arguments, bad input or a file error
}  // namespace exit_status

}  // namespace zv
