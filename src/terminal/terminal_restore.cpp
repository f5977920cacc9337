#include "terminal/terminal_restore.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>

namespace zv {
namespace {

// Filled while disarmed, read only by whoever disarms it first.
struct prepared_restore {
  int fd = -1;
  termios modes{};
  char bytes[512] = {};
  std::size_t length = 0;
};

prepared_restore prepared;
std::atomic<bool> armed{false};
static_assert(std::atomic<bool>::is_always_lock_free);

}  // namespace

void arm_terminal_restore(int fd, const termios& modes, std::string_view bytes) {
  armed.store(false);
  prepared.fd = fd;
  prepared.modes = modes;
  prepared.length = std::min(bytes.size(), sizeof prepared.bytes);
  std::memcpy(prepared.bytes, bytes.data(), prepared.length);
  armed.store(true);
}

void disarm_terminal_restore() { armed.store(false); }

void restore_terminal_now() {
  if (!armed.exchange(false)) return;
  const int saved_errno = errno;
  // The bytes first, while output is still raw; then the modes.
  std::size_t done = 0;
  while (done < prepared.length) {
    const ssize_t n = write(prepared.fd, prepared.bytes + done, prepared.length - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  // TCSANOW: waiting for the output to drain could block a dying process.
  while (tcsetattr(prepared.fd, TCSANOW, &prepared.modes) != 0 && errno == EINTR) {
  }
  errno = saved_errno;
}

}  // namespace zv
