#pragma once
// Work spread over the cores: a fixed set of independent tasks, taken in
// turn by a few threads, the calling one among them.
#include <cstddef>
#include <functional>

namespace zv {

// One thread per core: std::thread::hardware_concurrency, but no more than
// the processors this process may run on (taskset limits them), and at
// least one.
unsigned core_count();

// core_count(), or 1 while the address space is limited (ulimit -v,
// RLIMIT_AS). A thread that allocates memory gets a malloc arena of its
// own, which takes 64 MB of address space at once, used or not: a few of
// them would use up a limit that the work itself fits in.
unsigned core_count_within_limits();

// Calls task(i) for every i below `count`, on at most `threads` threads,
// and returns when all calls have returned. Tasks are handed out in order
// of i as threads become free. If a task throws, the tasks not yet started
// are skipped and the first exception is thrown here. Threads that cannot
// be started (out of memory, a limit on processes) leave their share to
// the others, the calling one at least.
void run_in_parallel(unsigned threads, std::size_t count,
                     const std::function<void(std::size_t)>& task);

}  // namespace zv
