/*
 * Reads straight from the stream's buffer, which leaves the stream's own state flags as they were.
 */
#include "shell/input_lines.h"

namespace zv {

bool input_lines::next(std::string& line, bool& cut) {
  using traits = std::streambuf::traits_type;
  line.clear();
  cut = false;
  int c = in_.sbumpc();
  // Only an end before the first byte is the end: "a\nb" gives "a", then "b", then false, while an
  // empty line gives true.
  if (c == traits::eof()) return false;
  for (; c != traits::eof() && c != '\n'; c = in_.sbumpc()) {
    if (line.size() < limit_)
      line.push_back(traits::to_char_type(c));
    else
      cut = true;
  }
  return true;
}

std::string read_whole_input(std::istream& in) {
  std::string text;
  char piece[1 << 16];
  while (const std::streamsize n = in.rdbuf()->sgetn(piece, sizeof piece))
    text.append(piece, static_cast<std::size_t>(n));
  return text;
}

}  // namespace zv
