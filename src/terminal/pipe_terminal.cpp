#include "terminal/pipe_terminal.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace zv {

std::string encode_frame(const screen& s, int cursor_row, int cursor_column) {
  std::string out;
  out.reserve(pipe_frame_size);
  out += 'S';
  out += static_cast<char>(std::clamp(cursor_row, 0, screen_rows - 1));
  out += static_cast<char>(std::clamp(cursor_column, 0, screen_columns - 1));
  for (int r = 0; r < screen_rows; ++r)
    for (int c = 0; c < screen_columns; ++c) {
      out += static_cast<char>(s.at(r, c).character);
      out += static_cast<char>(s.at(r, c).attribute);
    }
  return out;
}

bool decode_frame(std::string_view bytes, screen& s, int& cursor_row, int& cursor_column) {
  if (bytes.size() != pipe_frame_size || bytes[0] != 'S') return false;
  cursor_row = static_cast<uint8_t>(bytes[1]);
  cursor_column = static_cast<uint8_t>(bytes[2]);
  if (cursor_row >= screen_rows || cursor_column >= screen_columns) return false;
  std::size_t at = 3;
  for (int r = 0; r < screen_rows; ++r)
    for (int c = 0; c < screen_columns; ++c, at += 2)
      s.at(r, c) = cell{static_cast<uint8_t>(bytes[at]), static_cast<uint8_t>(bytes[at + 1])};
  return true;
}

void pipe_terminal::send(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // On a socket a closed other end is an error of this write, not SIGPIPE.
    ssize_t n = ::send(screen_fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == ENOTSOCK)
      n = ::write(screen_fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // Nobody shows the screen any more: the session is over.
    if (n <= 0) throw pipe_closed{};
    done += static_cast<std::size_t>(n);
  }
}

// A frame equal to the last one is not sent again: the program shows the
// screen before every key wait, most of the time unchanged.
void pipe_terminal::present(const screen& s, int cursor_row, int cursor_column) {
  std::string frame = encode_frame(s, cursor_row, cursor_column);
  if (frame == last_frame_) return;
  send(frame);
  last_frame_ = std::move(frame);
}

bool pipe_terminal::fill(bool wait) {
  for (;;) {
    pollfd p{key_fd_, POLLIN, 0};
    const int ready = ::poll(&p, 1, wait ? -1 : 0);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    uint8_t buffer[256];
    const ssize_t n = ::read(key_fd_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (wait) throw pipe_closed{};
      return false;
    }
    pending_.insert(pending_.end(), buffer, buffer + n);
    return true;
  }
}

uint8_t pipe_terminal::next_code() {
  while (pending_.empty()) fill(true);
  const uint8_t code = pending_.front();
  pending_.pop_front();
  return code;
}

// Keys typed ahead are those already sent: they are dropped with the ones
// still in the pipe.
void pipe_terminal::beep() {
  while (fill(false)) {
  }
  pending_.clear();
  send("B");
}

}  // namespace zv
