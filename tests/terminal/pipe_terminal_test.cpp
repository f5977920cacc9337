// The pipe terminal: screens out as frames, PC codes in, the bell dropping
// what was typed ahead, and the end of the key stream ending the program.
#include "terminal/pipe_terminal.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace zv {
namespace {

// A connected socket pair joins the terminal under test to the test itself: program_side() is
// handed to pipe_terminal for both directions, while send() and receive() play the far end on
// fds_[1].
class pipe_pair {
 public:
  pipe_pair() { EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds_), 0); }
  ~pipe_pair() {
    close(fds_[0]);
    if (fds_[1] >= 0) close(fds_[1]);
  }
  int program_side() const { return fds_[0]; }
  void send(const std::string& bytes) const {
    ASSERT_EQ(write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // A stream socket may deliver a frame in several reads, so this loops until size bytes are in.
  // End of stream or an error cuts the result short, and the caller's comparison then fails.
  std::string receive(std::size_t size) const {
    std::string out(size, '\0');
    std::size_t got = 0;
    while (got < size) {
      const ssize_t n = read(fds_[1], out.data() + got, size - got);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    out.resize(got);
    return out;
  }
  void close_other_side() {
    close(fds_[1]);
    // Marks the descriptor as closed, so the destructor does not close it a second time.
    fds_[1] = -1;
  }

 private:
  int fds_[2] = {-1, -1};
};

screen sample_screen() {
  screen s;
  // The first and last cells of the 25 by 80 screen, then a zero character code, which must
  // survive inside a std::string.
  s.at(0, 0) = {0xC9, 0x1E};
  s.at(24, 79) = {'z', 0x4F};
  s.at(12, 40) = {0x00, 0x70};
  return s;
}

TEST(PipeTerminal, AFrameCarriesEveryCellAndTheCursor) {
  const screen s = sample_screen();
  const std::string frame = encode_frame(s, 24, 79);
  ASSERT_EQ(frame.size(), pipe_frame_size);
  screen back;
  int row = 0, column = 0;
  ASSERT_TRUE(decode_frame(frame, back, row, column));
  EXPECT_EQ(back, s);
  EXPECT_EQ(row, 24);
  EXPECT_EQ(column, 79);
  EXPECT_FALSE(decode_frame(frame.substr(1), back, row, column));
  std::string bad_cursor = frame;
  // Rows run from 0 to 24, so 25 is the first one out of range.
  bad_cursor[1] = static_cast<char>(25);
  EXPECT_FALSE(decode_frame(bad_cursor, back, row, column));
}

TEST(PipeTerminal, ScreensGoOutOnceAndKeysComeIn) {
  pipe_pair p;
  pipe_terminal term(p.program_side(), p.program_side());
  const screen s = sample_screen();
  term.present(s, 3, 4);
  term.present(s, 3, 4);  // unchanged: nothing more is sent
  term.present(s, 3, 5);
  EXPECT_EQ(p.receive(pipe_frame_size), encode_frame(s, 3, 4));
  // Had the repeated present() sent a frame, this read would return the cursor at 3, 4 again.
  EXPECT_EQ(p.receive(pipe_frame_size), encode_frame(s, 3, 5));
  // The length is explicit because the literal holds a zero byte, at which a plain C string would
  // end.
  p.send(std::string("\r\0H", 3));
  EXPECT_EQ(term.next_code(), 13);
  EXPECT_EQ(term.next_code(), 0);
  EXPECT_EQ(term.next_code(), 72);
}

TEST(PipeTerminal, TheBellDropsWhatWasTypedAhead) {
  pipe_pair p;
  pipe_terminal term(p.program_side(), p.program_side());
  p.send("ab");
  EXPECT_EQ(term.next_code(), 'a');
  p.send("cd");
  term.beep();
  // Reading the bell's byte comes after beep() has returned, so the "e" below is sent too late to
  // be dropped with "b", "c" and "d".
  EXPECT_EQ(p.receive(1), "B");
  p.send("e");
  EXPECT_EQ(term.next_code(), 'e');
}

TEST(PipeTerminal, TheEndOfTheKeysEndsTheWait) {
  pipe_pair p;
  pipe_terminal term(p.program_side(), p.program_side());
  p.send("x");
  p.close_other_side();
  // A byte sent before the far end closed is still delivered; only the next call meets the end of
  // the stream.
  EXPECT_EQ(term.next_code(), 'x');
  EXPECT_THROW(term.next_code(), pipe_closed);
  EXPECT_THROW(term.present(sample_screen(), 0, 0), pipe_closed);
}

}  // namespace
}  // namespace zv
