#pragma once
// A batch of items worked on side by side and handed on in the order they
// came: a few threads each take the next item (one at a time, in order) and
// work on it alone, and the calling thread hands the items on in order as
// they are done. At most `window` items
// are between the oldest not handed on and the newest taken, so that memory
// holds no more than that many items however long the input is.
#include <cstddef>
#include <functional>

namespace zv {

struct batch_steps {
  // Takes the next item into `slot` (below the window); false when there is
  // none (the end, or an error that the caller keeps): nothing more is
  // taken. Called by one thread at a time, in the items' order.
  std::function<bool(std::size_t slot)> take;
  // Works on the item in `slot`, on the thread numbered `worker` (below the
  // jobs): calls run side by side, each on an item of its own.
  std::function<void(std::size_t worker, std::size_t slot)> work;
  // Hands on the item in `slot`: on the calling thread, in the order taken.
  // False stops the batch: nothing more is taken or handed on (a worker
  // that waits for its input still takes the item it waits for).
  std::function<bool(std::size_t slot)> hand_on;
};

// Runs the batch on up to `jobs` worker threads (threads that cannot be
// started leave their share to the others; without any, the calling thread
// takes, works on and hands on each item in turn), and returns when every
// item taken was handed on or the batch was stopped. An exception of a
// step stops the batch too, and the first one is thrown here once every
// thread has left.
void run_ordered_batch(unsigned jobs, std::size_t window, const batch_steps& steps);

}  // namespace zv
