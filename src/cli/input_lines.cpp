#include "cli/input_lines.h"

namespace zv {
namespace {

using traits = std::streambuf::traits_type;

bool is_blank(char ch) { return (ch >= 0x09 && ch <= 0x0D) || ch == ' '; }
bool ends_sentence(char ch) { return ch == '.' || ch == '!' || ch == '?'; }

// Looks for the places where a piece may end, byte by byte: after the marks
// that end a sentence and at least one blank, before a plain byte. A blank
// is needed so that the point of a number ("3.5") is never taken for one.
class sentence_starts {
 public:
  // Whether a sentence starts at `ch`, the next byte.
  bool at(char ch) {
    if (is_blank(ch)) {
      blank_ = after_end_;
      return false;
    }
    if (ends_sentence(ch)) {
      after_end_ = true;
      blank_ = false;
      return false;
    }
    const bool starts = after_end_ && blank_ && static_cast<unsigned char>(ch) < 0x80;
    after_end_ = blank_ = false;
    return starts;
  }

 private:
  bool after_end_ = false;  // the last byte that is no blank ends a sentence
  bool blank_ = false;      // and blanks came after it
};

}  // namespace

bool input_lines::next(std::string& line, bool& cut) {
  line.clear();
  cut = false;
  int c = in_.sbumpc();
  if (c == traits::eof()) return false;
  for (; c != traits::eof() && c != '\n'; c = in_.sbumpc()) {
    if (c == '\r') {
      if (in_.sgetc() == '\n') in_.sbumpc();
      break;
    }
    if (line.size() < limit_)
      line.push_back(traits::to_char_type(c));
    else
      cut = true;
  }
  return true;
}

bool running_text_pieces::line_end(int c) {
  if (c == traits::eof() || c == '\n') return true;
  if (c != '\r') return false;
  if (in_.sgetc() == '\n') in_.sbumpc();
  return true;
}

void running_text_pieces::fill() {
  while (!line_ended_ && buffer_.size() <= limit_) {
    const int c = in_.sbumpc();
    if (line_end(c)) {
      line_ended_ = true;
    } else {
      buffer_.push_back(traits::to_char_type(c));
    }
  }
}

std::size_t running_text_pieces::last_cut() const {
  sentence_starts starts;
  std::size_t cut = 0;
  for (std::size_t i = 0; i < buffer_.size() && i <= limit_; ++i)
    if (starts.at(buffer_[i])) cut = i;
  return cut;
}

void running_text_pieces::skip_sentence() {
  sentence_starts starts;
  for (const char ch : buffer_) starts.at(ch);
  buffer_.clear();
  while (!line_ended_) {
    const int c = in_.sbumpc();
    if (line_end(c)) {
      line_ended_ = true;
    } else if (starts.at(traits::to_char_type(c))) {
      buffer_.push_back(traits::to_char_type(c));
      return;
    }
  }
}

bool running_text_pieces::next(std::string& piece, bool& cut) {
  piece.clear();
  cut = false;
  if (!in_line_) {
    if (in_.sgetc() == traits::eof()) return false;
    in_line_ = true;
    line_ended_ = false;
  }
  fill();
  if (line_ended_ && buffer_.size() <= limit_) {
    piece.swap(buffer_);
    buffer_.clear();
    in_line_ = false;
    return true;
  }
  if (const std::size_t end = last_cut(); end > 0) {
    piece.assign(buffer_, 0, end);
    buffer_.erase(0, end);
    return true;
  }
  cut = true;
  piece.assign(buffer_, 0, limit_);
  skip_sentence();
  if (line_ended_ && buffer_.empty()) in_line_ = false;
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
