#include "cli/standard_input.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zv {
namespace {

bool descriptor_closed(int fd) { return ::fcntl(fd, F_GETFD) == -1 && errno == EBADF; }

// A closed descriptor 0 is held by /dev/null, so that the next file the
// program opens does not become its standard input; reading it is still
// the error of a closed one.
bool hold_closed_descriptor() {
  if (!descriptor_closed(STDIN_FILENO)) return false;
  const int fd = ::open("/dev/null", O_RDONLY);
  if (fd >= 0 && fd != STDIN_FILENO) ::close(fd);
  return true;
}

}  // namespace

standard_input::standard_input() : buffer_(hold_closed_descriptor()), stream_(&buffer_) {}

standard_input::buffer::int_type standard_input::buffer::underflow() {
  if (closed_) throw input_error(std::strerror(EBADF));
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, data_, sizeof data_);
    if (n > 0) {
      setg(data_, data_, data_ + n);
      return traits_type::to_int_type(data_[0]);
    }
    if (n == 0) return traits_type::eof();
    if (errno != EINTR) throw input_error(std::strerror(errno));
  }
}

}  // namespace zv
