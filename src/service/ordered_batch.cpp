#include "service/ordered_batch.h"

#include <pthread.h>
#include <signal.h>

#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "base/parallel.h"

namespace zv {
namespace {

// What the threads of one batch share. The calling thread hands items on,
// and only it: a write that passes a file size limit or goes to a closed
// pipe raises its signal in the writing thread, and the worker threads
// hold their signals (base/parallel.cpp), so that the signal reaches the
// program as one thread's writes would. Taking has a lock of its own, so
// that a worker waiting for its input to come (a terminal, a slow pipe)
// keeps nothing that is done from being handed on.
class batch_state {
 public:
  batch_state(std::size_t window, const batch_steps& steps)
      : window_(window), steps_(steps), done_(window, false) {}

  void serve(std::size_t worker) {
    try {
      for (;;) {
        const std::optional<std::size_t> slot = taken();
        if (!slot) return;
        steps_.work(worker, *slot);
        const std::lock_guard<std::mutex> hold(lock_);
        done_[*slot] = true;
        // Only the oldest one lets the calling thread go on.
        if (*slot == handed_on_ % window_) ready_.notify_one();
      }
    } catch (...) {
      stop(std::current_exception());
    }
  }

  // The calling thread's part: hands on what is done, in order, until
  // every item taken was handed on or the batch stopped.
  void hand_on_all() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
      ready_.wait(hold, [&] {
        return stopped_ || finished() || (handed_on_ < taken_ && done_[handed_on_ % window_]);
      });
      if (stopped_ || finished()) break;
      const std::size_t next = handed_on_ % window_;
      hold.unlock();
      bool go_on = false;
      try {
        go_on = steps_.hand_on(next);
      } catch (...) {
        hold.lock();
        if (!failure_) failure_ = std::current_exception();
        break;
      }
      hold.lock();
      done_[next] = false;
      ++handed_on_;
      // The one thread that may wait for room is the one taking; it waits
      // for half the window, so that it is woken once for that many items.
      if (waiting_for_room_ && taken_ - handed_on_ <= window_ / 2) room_.notify_one();
      if (!go_on) break;
    }
    stopped_ = true;
    room_.notify_all();
  }

  void rethrow() const {
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  bool finished() const { return stopped_taking_ && handed_on_ == taken_; }

  // The slot of the next item, once the window has room for it; nothing
  // when no more is to be taken.
  std::optional<std::size_t> taken() {
    const std::lock_guard<std::mutex> taking(taking_);
    std::size_t number = 0;
    {
      std::unique_lock<std::mutex> hold(lock_);
      if (taken_ - handed_on_ == window_) {
        // Full: taken again once half of it is handed on (each wake-up of a
        // thread costs the system some microseconds, as much as a short
        // sentence's analysis).
        waiting_for_room_ = true;
        room_.wait(hold, [&] {
          return stopped_ || stopped_taking_ || taken_ - handed_on_ <= window_ / 2;
        });
        waiting_for_room_ = false;
      }
      if (stopped_ || stopped_taking_) return std::nullopt;
      number = taken_;
    }
    const std::size_t slot = number % window_;
    const bool more = steps_.take(slot);
    const std::lock_guard<std::mutex> hold(lock_);
    if (!more) {
      stopped_taking_ = true;
      ready_.notify_one();
      return std::nullopt;
    }
    ++taken_;
    return slot;
  }

  void stop(std::exception_ptr failure) {
    const std::lock_guard<std::mutex> hold(lock_);
    if (!failure_) failure_ = failure;
    stopped_ = true;
    room_.notify_all();
    ready_.notify_one();
  }

  const std::size_t window_;
  const batch_steps& steps_;
  std::mutex taking_;
  std::mutex lock_;                // guards what follows
  std::condition_variable room_;   // for the thread taking, when the window is full
  std::condition_variable ready_;  // for the calling thread: the oldest is done, or the end
  std::vector<bool> done_;
  std::size_t taken_ = 0, handed_on_ = 0;
  bool stopped_taking_ = false, stopped_ = false;
  bool waiting_for_room_ = false;  // the thread taking waits for the window
  std::exception_ptr failure_;
};

// The workers' first thread, which the others join (base/parallel.h),
// started with the signals held as the pool's threads hold them.
std::optional<std::thread> started_workers(unsigned jobs, batch_state& state) {
  sigset_t held, saved;
  sigfillset(&held);
  for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS})
    sigdelset(&held, fault);
  pthread_sigmask(SIG_BLOCK, &held, &saved);
  std::optional<std::thread> workers;
  try {
    workers.emplace([jobs, &state] {
      run_in_parallel(jobs, jobs, [&state](std::size_t worker) { state.serve(worker); });
    });
  } catch (const std::system_error&) {
    workers.reset();
  }
  pthread_sigmask(SIG_SETMASK, &saved, nullptr);
  return workers;
}

}  // namespace

void run_ordered_batch(unsigned jobs, std::size_t window, const batch_steps& steps) {
  batch_state state(window == 0 ? 1 : window, steps);
  std::optional<std::thread> workers = started_workers(jobs, state);
  if (!workers) {
    // No thread to be had: each item in turn, here.
    while (steps.take(0)) {
      steps.work(0, 0);
      if (!steps.hand_on(0)) break;
    }
    return;
  }
  state.hand_on_all();
  workers->join();
  state.rethrow();
}

}  // namespace zv
