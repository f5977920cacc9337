#pragma once
// Reading the standard input of a command-line command: line by line with a
// bound on what is kept of each line, as pieces of running text, or whole.
// A line ends with a line feed, a carriage return and a line feed, or a
// carriage return alone (as in the text files of the old Mac OS). A line
// longer than the bound is still read to its end, so the next line starts
// where it should, but only its first bytes are kept: memory stays bounded
// by the limit, however long the line. The errors of the stream's buffer
// (input_error of standard_input.h) go on to the caller.
#include <cstddef>
#include <istream>
#include <string>

namespace zv {

class input_lines {
 public:
  input_lines(std::istream& in, std::size_t limit) : in_(*in.rdbuf()), limit_(limit) {}

  // The next line without its line end, at most `limit` bytes of it;
  // false at the end of the input. `cut` tells whether bytes were dropped.
  bool next(std::string& line, bool& cut);

 private:
  std::streambuf& in_;
  std::size_t limit_;
};

// Running text in pieces for the splitter of running text (running_text.h):
// a line of at most `limit` bytes is one piece; a longer one (a paragraph
// on one line) is cut where one of its sentences ends, into pieces of at
// most `limit` bytes that the splitter reads as it reads the whole line.
// A cut comes after ".", "!" or "?" (with the further such marks and the
// blanks that follow) and before a byte of plain ASCII that is neither a
// blank nor such a mark: there a sentence ends for the splitter too, and
// no mark or character is cut in two. A sentence longer than `limit` is
// given as its first `limit` bytes, cut, and the rest of it is read past.
class running_text_pieces {
 public:
  running_text_pieces(std::istream& in, std::size_t limit) : in_(*in.rdbuf()), limit_(limit) {}

  // The next piece, without line ends; false at the end of the input.
  // `cut` tells that the piece is the start of a sentence too long.
  bool next(std::string& piece, bool& cut);

 private:
  // Reads into buffer_ up to the line's end or one byte past the limit.
  void fill();
  // Where the last piece that fits in buffer_ ends (a position where a
  // sentence starts); 0 when a sentence fills all of it.
  std::size_t last_cut() const;
  // Reads past the rest of a sentence too long; buffer_ then holds the
  // first byte of the next sentence, if the line goes on.
  void skip_sentence();
  // Takes a line end at the stream's position; true when there was one.
  bool line_end(int c);

  std::streambuf& in_;
  std::size_t limit_;
  std::string buffer_;       // the line's bytes read and not yet given
  bool in_line_ = false;     // some of the current line was read
  bool line_ended_ = false;  // and its end too
};

// Everything up to the end of the input.
std::string read_whole_input(std::istream& in);

}  // namespace zv
