#include "base/parallel.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace zv {
namespace {

// Threads that wait for work between calls: starting a thread costs far
// more than the small tasks of one call (a load runs a few calls of
// fifteen tasks each). One call at a time uses them; a call that comes
// while they are busy, or from one of them, runs on its own thread alone.
//
// The pool is never destroyed and its threads are detached: at the end of
// the program they are waiting, and end with it; nothing joins them while
// static objects are being destroyed.
//
// Its threads are started with every signal but the faults blocked, so that
// the signals sent to the process (a stop, a resize, a terminal hang-up)
// still reach the threads that wait for them or clean up after them, never
// a worker that happens to be idle.
// While it lives, threads started by this one begin with every signal
// blocked but those that a fault raises in the faulting thread itself.
class signals_held_for_new_threads {
 public:
  signals_held_for_new_threads() {
    sigset_t held;
    sigfillset(&held);
    for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS})
      sigdelset(&held, fault);
    pthread_sigmask(SIG_BLOCK, &held, &saved_);
  }
  ~signals_held_for_new_threads() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
  signals_held_for_new_threads(const signals_held_for_new_threads&) = delete;
  signals_held_for_new_threads& operator=(const signals_held_for_new_threads&) = delete;

 private:
  sigset_t saved_;
};

class worker_pool {
 public:
  static worker_pool& instance() {
    static worker_pool* const pool = new worker_pool;
    return *pool;
  }

  // False when the pool is busy with another call.
  bool run(unsigned helpers, std::size_t count, const std::function<void(std::size_t)>& task) {
    if (is_worker()) return false;
    std::unique_lock<std::mutex> turn(turn_, std::try_to_lock);
    if (!turn.owns_lock()) return false;
    {
      const std::lock_guard<std::mutex> hold(lock_);
      if (workers_ < helpers) {
        // Room for every worker's id now: a worker that could not note its
        // own for want of memory would end the program.
        try {
          worker_ids_.reserve(helpers);
        } catch (const std::bad_alloc&) {
          helpers = static_cast<unsigned>(workers_);
        }
        const signals_held_for_new_threads held;
        // Fewer helpers when one cannot be started; this thread still
        // does the work.
        while (workers_ < helpers && start_worker()) ++workers_;
      }
      task_ = &task;
      count_ = count;
      next_ = 0;
      failed_ = false;
      error_ = nullptr;
      wanted_ = helpers;
      joined_ = 0;
      open_ = true;
      ++generation_;
    }
    wake_.notify_all();
    work();
    std::unique_lock<std::mutex> hold(lock_);
    open_ = false;  // no helper joins once every task is taken
    done_.wait(hold, [this] { return active_ == 0; });
    task_ = nullptr;
    if (error_) std::rethrow_exception(error_);
    return true;
  }

 private:
  // A worker analyses whole sentences for `analyse --jobs`, whose search
  // and drawing go as deep as on the program's own thread, so it gets the
  // stack that thread has (the usual stack limit, 8 MB; 1 MB overflowed on
  // a sentence of 1,000 words). It is address space, which a memory limit
  // (ulimit -v) counts for each worker: under such a limit the loader and
  // the jobs use no workers.
  static constexpr std::size_t worker_stack = std::size_t{8} << 20;

  bool start_worker() {
    pthread_attr_t attributes;
    if (::pthread_attr_init(&attributes) != 0) return false;
    ::pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    ::pthread_attr_setstacksize(&attributes, worker_stack);
    pthread_t thread;
    const bool started =
        ::pthread_create(&thread, &attributes, &worker_pool::serve_pool, this) == 0;
    ::pthread_attr_destroy(&attributes);
    return started;
  }

  static void* serve_pool(void* pool) {
    static_cast<worker_pool*>(pool)->serve();
    return nullptr;
  }

  void serve() {
    uint64_t seen = 0;
    std::unique_lock<std::mutex> hold(lock_);
    worker_ids_.push_back(std::this_thread::get_id());
    for (;;) {
      wake_.wait(hold, [&] { return open_ && generation_ != seen && joined_ < wanted_; });
      seen = generation_;
      ++joined_;
      ++active_;
      hold.unlock();
      work();
      hold.lock();
      if (--active_ == 0) done_.notify_all();
    }
  }

  // Takes tasks until none is left; the first exception stops the rest.
  void work() {
    for (;;) {
      const std::size_t i = next_.fetch_add(1, std::memory_order_relaxed);
      if (i >= count_ || failed_.load(std::memory_order_relaxed)) return;
      try {
        (*task_)(i);
      } catch (...) {
        const std::lock_guard<std::mutex> hold(lock_);
        if (!error_) error_ = std::current_exception();
        failed_ = true;
      }
    }
  }

  std::mutex turn_;  // held for the whole of one call
  std::mutex lock_;  // guards what follows
  std::condition_variable wake_, done_;
  std::size_t workers_ = 0;
  const std::function<void(std::size_t)>* task_ = nullptr;
  std::size_t count_ = 0;
  std::atomic<std::size_t> next_{0};
  std::atomic<bool> failed_{false};
  std::exception_ptr error_;
  std::size_t wanted_ = 0, joined_ = 0, active_ = 0;
  bool open_ = false;
  uint64_t generation_ = 0;
  // The pool's own threads, to know a call made from one of its tasks. A
  // list rather than a thread_local flag: the server module's copy of the
  // pool would then hold dynamic TLS in threads that never end, which the
  // leak checker's stop of every thread at exit cannot walk.
  std::vector<std::thread::id> worker_ids_;

  bool is_worker() {
    const std::lock_guard<std::mutex> hold(lock_);
    return std::find(worker_ids_.begin(), worker_ids_.end(), std::this_thread::get_id()) !=
           worker_ids_.end();
  }
};

}  // namespace

unsigned core_count() {
  unsigned cores = std::thread::hardware_concurrency();
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    const auto usable = static_cast<unsigned>(CPU_COUNT(&allowed));
    if (usable > 0 && (cores == 0 || usable < cores)) cores = usable;
  }
  return std::max(cores, 1u);
}

unsigned core_count_within_limits() {
  rlimit limit;
  if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) return 1;
  return core_count();
}

void run_in_parallel(unsigned threads, std::size_t count,
                     const std::function<void(std::size_t)>& task) {
  const std::size_t helpers = std::min<std::size_t>(std::max(threads, 1u), count);
  if (helpers > 1 && worker_pool::instance().run(static_cast<unsigned>(helpers - 1), count, task))
    return;
  // One thread, or the pool is taken: the tasks in order, here.
  for (std::size_t i = 0; i < count; ++i) task(i);
}

}  // namespace zv
