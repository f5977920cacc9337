#pragma once
// A terminal over a pair of file descriptors, for a program whose screen is
// shown by another process (the web server's session pages). Keys arrive
// as raw PC codes, one byte each; every screen the program shows at a key
// wait goes out as one frame:
//
//   'S' cursor_row cursor_column, then 25 x 80 cells of (character, attribute)
//
// and the bell as the single byte 'B'. End of input ends the program.
#include <cstdint>
#include <deque>
#include <stdexcept>
#include <string>

#include "grid/screen.h"
#include "terminal/terminal.h"

namespace zv {

// The bytes of one screen frame on the wire.
inline constexpr std::size_t pipe_frame_size = 3 + screen_rows * screen_columns * 2;

// Thrown by next_code when the other side has closed the key stream.
struct pipe_closed : std::runtime_error {
  pipe_closed() : std::runtime_error("s'ha tancat el terminal") {}
};

class pipe_terminal : public terminal {
 public:
  pipe_terminal(int key_fd, int screen_fd) : key_fd_(key_fd), screen_fd_(screen_fd) {}

  void present(const screen& s, int cursor_row, int cursor_column) override;
  uint8_t next_code() override;
  void beep() override;

 private:
  void send(const std::string& bytes);
  // Reads what is there without waiting (wait = false) or at least one byte.
  bool fill(bool wait);

  int key_fd_, screen_fd_;
  std::deque<uint8_t> pending_;
  std::string last_frame_;
};

// The frame of a screen and cursor; and back (false on a malformed frame).
std::string encode_frame(const screen& s, int cursor_row, int cursor_column);
bool decode_frame(std::string_view bytes, screen& s, int& cursor_row, int& cursor_column);

}  // namespace zv
