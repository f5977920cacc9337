// A test program that ends without ending its server (killed at CTest's
// timeout, aborted by a failed check) leaves no `zorvalen serve` running:
// the server dies with the process that started it.
#include "support/served_program.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "server/served_pages.h"
#include "support/temp_folder.h"

namespace zv {
namespace {

// Whether the process behind `pidfd` ends within `limit`.
bool ends_within(int pidfd, std::chrono::milliseconds limit) {
  pollfd ended{pidfd, POLLIN, 0};
  return ::poll(&ended, 1, static_cast<int>(limit.count())) == 1;
}

TEST(ServedProgram, TheServerDiesWithTheTestProgramThatStartedIt) {
  testing::temp_folder folder;
  testing::copy_starter_files(folder.path());
  for (const int ending : {SIGKILL, SIGABRT}) {
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    // A stand-in for the test program: it starts a server, says which,
    // and is then ended from outside without a chance to end it.
    const pid_t test_program = ::fork();
    ASSERT_GE(test_program, 0);
    if (test_program == 0) {
      ::close(pipe_ends[0]);
      pid_t server = -1;
      try {
        static testing::served_program program(ZV_BINARY, folder.path(),
                                               {"--lexicon", "analisis.len"});
        server = program.pid();
      } catch (...) {
      }
      [[maybe_unused]] const auto written = ::write(pipe_ends[1], &server, sizeof server);
      for (;;) ::pause();
    }
    ::close(pipe_ends[1]);
    pid_t server = -1;
    pollfd told{pipe_ends[0], POLLIN, 0};
    const bool heard = ::poll(&told, 1, 30000) == 1 &&
                       ::read(pipe_ends[0], &server, sizeof server) == sizeof server;
    ::close(pipe_ends[0]);
    const int server_fd = server > 0 ? static_cast<int>(::syscall(SYS_pidfd_open, server, 0)) : -1;
    ::kill(test_program, ending);
    ::waitpid(test_program, nullptr, 0);
    ASSERT_TRUE(heard && server > 0) << "the server did not start";
    ASSERT_GE(server_fd, 0) << "the server had ended before its test program";
    const bool ended = ends_within(server_fd, std::chrono::seconds(10));
    if (!ended) ::syscall(SYS_pidfd_send_signal, server_fd, SIGKILL, nullptr, 0);
    ::close(server_fd);
    EXPECT_TRUE(ended) << "the server outlived its test program (signal " << ending << ")";
  }
}

}  // namespace
}  // namespace zv
