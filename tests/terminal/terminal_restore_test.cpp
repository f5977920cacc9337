// What a signal handler does to give the terminal back, on a pseudo
// terminal: the prepared bytes go out, then the modes come back, once.
#include "terminal/terminal_restore.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <string>

namespace zv {
namespace {

class pseudo_terminal {
 public:
  pseudo_terminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0)
      slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
  }
  ~pseudo_terminal() {
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
  }
  bool ok() const { return slave_ >= 0; }
  int slave() const { return slave_; }
  // What the terminal received, without waiting for more.
  std::string received() const {
    std::string out;
    char buffer[256];
    pollfd p{master_, POLLIN, 0};
    while (poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0) {
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
  }

 private:
  int master_ = -1, slave_ = -1;
};

termios modes_of(int fd) {
  termios t{};
  tcgetattr(fd, &t);
  return t;
}

TEST(TerminalRestore, SendsTheBytesThenGivesTheModesBackOnce) {
  pseudo_terminal pty;
  ASSERT_TRUE(pty.ok());
  const termios cooked = modes_of(pty.slave());
  ASSERT_NE(cooked.c_lflag & ICANON, 0u);
  termios raw = cooked;
  cfmakeraw(&raw);
  ASSERT_EQ(tcsetattr(pty.slave(), TCSANOW, &raw), 0);

  arm_terminal_restore(pty.slave(), cooked, "\033[0m\033[?25h\033[?1049l");
  restore_terminal_now();
  EXPECT_EQ(pty.received(), "\033[0m\033[?25h\033[?1049l");
  const termios after = modes_of(pty.slave());
  EXPECT_EQ(after.c_lflag, cooked.c_lflag);
  EXPECT_EQ(after.c_iflag, cooked.c_iflag);
  EXPECT_EQ(after.c_oflag, cooked.c_oflag);

  // A second signal finds nothing to do: the modes set since stay.
  ASSERT_EQ(tcsetattr(pty.slave(), TCSANOW, &raw), 0);
  restore_terminal_now();
  EXPECT_EQ(pty.received(), "");
  EXPECT_EQ(modes_of(pty.slave()).c_lflag & ICANON, 0u);
}

TEST(TerminalRestore, DoesNothingOnceTheTerminalWasGivenBack) {
  pseudo_terminal pty;
  ASSERT_TRUE(pty.ok());
  const termios cooked = modes_of(pty.slave());
  termios raw = cooked;
  cfmakeraw(&raw);
  ASSERT_EQ(tcsetattr(pty.slave(), TCSANOW, &raw), 0);
  arm_terminal_restore(pty.slave(), cooked, "\033[?1049l");
  disarm_terminal_restore();
  restore_terminal_now();
  EXPECT_EQ(pty.received(), "");
  EXPECT_EQ(modes_of(pty.slave()).c_lflag & ICANON, 0u);
}

}  // namespace
}  // namespace zv
