#include "base/parallel.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace zv {
namespace {

TEST(RunInParallel, EveryTaskRunsOnceWhateverTheThreads) {
  for (const unsigned threads : {0u, 1u, 2u, 7u, 64u}) {
    for (const std::size_t count :
         {std::size_t{0}, std::size_t{1}, std::size_t{5}, std::size_t{1000}}) {
      std::vector<std::atomic<int>> runs(count);
      run_in_parallel(threads, count, [&](std::size_t i) { ++runs[i]; });
      for (std::size_t i = 0; i < count; ++i)
        ASSERT_EQ(runs[i].load(), 1) << threads << " threads, task " << i << " of " << count;
    }
  }
}

TEST(RunInParallel, FirstExceptionIsThrownAfterTheOthersStop) {
  for (int round = 0; round < 20; ++round) {
    std::atomic<int> running{0};
    EXPECT_THROW(run_in_parallel(4, 100,
                                 [&](std::size_t i) {
                                   ++running;
                                   if (i == 10) throw std::runtime_error("task 10");
                                   --running;
                                 }),
                 std::runtime_error);
    EXPECT_EQ(running.load(), 1);  // only the task that threw is left counted
  }
  // The threads are free again afterwards.
  std::atomic<int> done{0};
  run_in_parallel(4, 50, [&](std::size_t) { ++done; });
  EXPECT_EQ(done.load(), 50);
}

TEST(RunInParallel, CallFromATaskRunsItsTasksToo) {
  std::atomic<int> inner{0};
  run_in_parallel(4, 4,
                  [&](std::size_t) { run_in_parallel(4, 10, [&](std::size_t) { ++inner; }); });
  EXPECT_EQ(inner.load(), 40);
}

// Signals sent to the process must reach the threads that wait for them
// (a server's stop, a terminal's resize), not an idle worker.
TEST(RunInParallel, WorkersTakeNoSignalsMeantForTheProgram) {
  const std::thread::id caller = std::this_thread::get_id();
  std::mutex lock;
  std::atomic<int> workers_seen{0};
  int open_to_signals = 0;
  run_in_parallel(4, 8, [&](std::size_t) {
    if (std::this_thread::get_id() == caller) {
      // Leave the other tasks to the workers (for ten seconds at most).
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (workers_seen == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
      return;
    }
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    const std::lock_guard<std::mutex> hold(lock);
    for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGWINCH, SIGPIPE, SIGUSR1})
      if (!sigismember(&mask, sig)) ++open_to_signals;
    ++workers_seen;
  });
  EXPECT_GT(workers_seen, 0) << "no task ran on a worker";
  EXPECT_EQ(open_to_signals, 0);
}

TEST(CoreCount, AtLeastOne) { EXPECT_GE(core_count(), 1u); }

}  // namespace
}  // namespace zv
