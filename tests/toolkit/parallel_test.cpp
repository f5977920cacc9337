/*
 * Checks by counting in atomics that run_in_parallel runs each task once, waits for running tasks
 * before it throws, and accepts calls from inside a task.
 */
#include "toolkit/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace zv {
namespace {

TEST(RunInParallel, EveryTaskRunsOnceWhateverTheThreads) {
  // Zero threads must still do the work, and 64 is more than some of the counts have tasks.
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
  // Repeated because thread timing differs from round to round.
  for (int round = 0; round < 20; ++round) {
    std::atomic<int> running{0};
    EXPECT_THROW(run_in_parallel(4, 100,
                                 [&](std::size_t i) {
                                   // The throwing task skips the decrement, so exactly 1 remains
                                   // if no other task is still running.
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
  // Four outer tasks of ten each; waiting for busy threads could hang here.
  std::atomic<int> inner{0};
  run_in_parallel(4, 4,
                  [&](std::size_t) { run_in_parallel(4, 10, [&](std::size_t) { ++inner; }); });
  EXPECT_EQ(inner.load(), 40);
}

TEST(CoreCount, AtLeastOne) { EXPECT_GE(core_count(), 1u); }

}  // namespace
}  // namespace zv
