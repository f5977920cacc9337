/*
 * Finds how many processors may be used and spreads numbered tasks over threads. The caller and
 * its helpers draw indices from one counter until it runs out or a task fails. The helpers are
 * joined before the first exception goes on, because they work on this call's locals.
 */
#include "toolkit/parallel.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace zv {

unsigned core_count() {
  unsigned cores = std::thread::hardware_concurrency();
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    // The affinity mask can only lower the count: 8 cores with 2 allowed give 2.
    const auto usable = static_cast<unsigned>(CPU_COUNT(&allowed));
    if (usable > 0 && (cores == 0 || usable < cores)) cores = usable;
  }
  return std::max(cores, 1u);
}

void run_in_parallel(unsigned threads, std::size_t count,
                     const std::function<void(std::size_t)>& task) {
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  std::exception_ptr first_error;
  std::mutex error_lock;
  const auto work = [&] {
    for (;;) {
      const std::size_t i = next.fetch_add(1, std::memory_order_relaxed);
      if (i >= count || failed.load(std::memory_order_relaxed)) return;
      try {
        task(i);
      } catch (...) {
        const std::lock_guard<std::mutex> hold(error_lock);
        if (!first_error) first_error = std::current_exception();
        failed = true;
      }
    }
  };
  // The calling thread works too and is taken off: 4 threads and 10 tasks give 3 helpers. With no
  // tasks nothing is subtracted, which keeps the unsigned result from wrapping.
  const std::size_t helpers = std::min<std::size_t>(std::max(threads, 1u), count) - (count > 0);
  std::vector<std::thread> pool;
  pool.reserve(helpers);
  try {
    for (std::size_t t = 0; t < helpers; ++t) pool.emplace_back(work);
  } catch (...) {
    // No thread to be had: the ones started and this one do the work.
  }
  work();
  for (std::thread& t : pool) t.join();
  if (first_error) std::rethrow_exception(first_error);
}

}  // namespace zv
