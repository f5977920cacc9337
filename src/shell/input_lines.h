#pragma once
// Reading the standard input of a command-line command: line by line with a
// bound on what is kept of each line, or whole. A line longer than the
// bound is still read to its end, so the next line starts where it should,
// but only its first bytes are kept: memory stays bounded by the limit,
// however long the line. The errors of the stream's buffer (input_error of
// standard_input.h) go on to the caller.
#include <cstddef>
#include <istream>
#include <string>

namespace zv {

class input_lines {
 public:
  input_lines(std::istream& in, std::size_t limit) : in_(*in.rdbuf()), limit_(limit) {}

  // The next line without its line feed, at most `limit` bytes of it;
  // false at the end of the input. `cut` tells whether bytes were dropped.
  bool next(std::string& line, bool& cut);

 private:
  std::streambuf& in_;
  std::size_t limit_;
};

// Everything up to the end of the input.
std::string read_whole_input(std::istream& in);

}  // namespace zv
