#include "service/ordered_batch.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <vector>

#include "base/parallel.h"

namespace zv {
namespace {

// What the threads of one batch share. Taking has a lock of its own, so
// that a thread waiting for its input to come (a terminal, a slow pipe)
// keeps no other from handing on what is done.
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
        finished(*slot);
      }
    } catch (...) {
      stop(std::current_exception());
    }
  }

  void rethrow() const {
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  // The slot of the next item, once the window has room for it; nothing
  // when no more is to be taken.
  std::optional<std::size_t> taken() {
    const std::lock_guard<std::mutex> taking(taking_);
    std::size_t number = 0;
    {
      std::unique_lock<std::mutex> hold(lock_);
      room_.wait(hold,
                 [&] { return stopped_ || stopped_taking_ || taken_ - handed_on_ < window_; });
      if (stopped_ || stopped_taking_) return std::nullopt;
      number = taken_;
    }
    const std::size_t slot = number % window_;
    const bool more = steps_.take(slot);
    const std::lock_guard<std::mutex> hold(lock_);
    if (!more) {
      stopped_taking_ = true;
      stopped_ = stopped_ || taken_ == handed_on_;
      room_.notify_all();
      return std::nullopt;
    }
    ++taken_;
    return slot;
  }

  // Marks the slot done, and hands on what is done in order unless another
  // thread is doing so: that one sees this slot when it comes to it.
  void finished(std::size_t slot) {
    std::unique_lock<std::mutex> hold(lock_);
    done_[slot] = true;
    if (handing_on_) return;
    handing_on_ = true;
    while (!stopped_ && handed_on_ < taken_ && done_[handed_on_ % window_]) {
      const std::size_t next = handed_on_ % window_;
      hold.unlock();
      bool go_on = false;
      try {
        go_on = steps_.hand_on(next);
      } catch (...) {
        hold.lock();
        handing_on_ = false;
        hold.unlock();
        throw;
      }
      hold.lock();
      done_[next] = false;
      ++handed_on_;
      if (!go_on || (stopped_taking_ && handed_on_ == taken_)) stopped_ = true;
      room_.notify_all();
    }
    handing_on_ = false;
  }

  void stop(std::exception_ptr failure) {
    const std::lock_guard<std::mutex> hold(lock_);
    if (!failure_) failure_ = failure;
    stopped_ = true;
    room_.notify_all();
  }

  const std::size_t window_;
  const batch_steps& steps_;
  std::mutex taking_;
  std::mutex lock_;  // guards what follows
  std::condition_variable room_;
  std::vector<bool> done_;
  std::size_t taken_ = 0, handed_on_ = 0;
  bool stopped_taking_ = false, stopped_ = false, handing_on_ = false;
  std::exception_ptr failure_;
};

}  // namespace

void run_ordered_batch(unsigned jobs, std::size_t window, const batch_steps& steps) {
  batch_state state(window == 0 ? 1 : window, steps);
  run_in_parallel(jobs, jobs, [&state](std::size_t worker) { state.serve(worker); });
  state.rethrow();
}

}  // namespace zv
