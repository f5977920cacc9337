/*
 * Counts the canvas cells and the time that a run and its current sentence have used, and words
 * the bound that stopped them. Cells enter through add_drawing and lower what drawing_budget gives
 * the next drawing. The run's counts last as long as the watch, while start_sentence begins the
 * sentence's afresh.
 */
#include "service/analysis_bounds.h"

#include <algorithm>

namespace zv {
namespace {

// The maximum stands for no bound and is tested first, since converting it to the clock's finer
// unit could overflow.
bool passed(work_watch::clock::time_point start, std::chrono::milliseconds bound) {
  return bound != std::chrono::milliseconds::max() && work_watch::clock::now() - start > bound;
}

// Whole seconds read as such: 60000 gives "60 s", but 1500 gives "1500 ms" and 0 gives "0 ms".
std::string duration_text(std::chrono::milliseconds d) {
  if (d.count() > 0 && d.count() % 1000 == 0) return std::to_string(d.count() / 1000) + " s";
  return std::to_string(d.count()) + " ms";
}

// Stops at 0, as an unsigned subtraction would wrap to a huge budget once more than the bound is
// used.
std::uint64_t left(std::uint64_t bound, std::uint64_t used) {
  return used >= bound ? 0 : bound - used;
}

}  // namespace

work_watch::work_watch(const analysis_bounds& bounds)
    : bounds_(bounds), run_start_(clock::now()), sentence_start_(run_start_) {}

void work_watch::start_sentence() {
  sentence_start_ = clock::now();
  sentence_cells_ = 0;
}

std::uint64_t work_watch::drawing_budget() const {
  return std::min({bounds_.drawing_cells, left(bounds_.sentence_cells, sentence_cells_),
                   left(bounds_.run_cells, run_cells_)});
}

void work_watch::add_drawing(std::uint64_t cells) {
  sentence_cells_ += cells;
  run_cells_ += cells;
}

std::string bound_text(const bound_reached& b) {
  using which = bound_reached::which;
  switch (b.bound) {
    case which::run_time:
      return "the analysis took more than " + duration_text(b.time);
    case which::sentence_time:
      return "it took more than " + duration_text(b.time);
    case which::run_cells:
      return "the drawings of all the sentences would pass " + std::to_string(b.cells) + " cells";
    case which::sentence_cells:
      return "the drawings of one sentence would pass " + std::to_string(b.cells) + " cells";
    case which::drawing_cells:
      break;
  }
  return "its drawing would pass " + std::to_string(b.cells) + " cells";
}

std::optional<bound_reached> work_watch::time_up() const {
  using which = bound_reached::which;
  // The run is asked before the sentence, so that run_spent_ is set even when both times are up.
  if (passed(run_start_, bounds_.run_time)) {
    run_spent_ = true;
    return bound_reached{which::run_time, 0, bounds_.run_time};
  }
  if (passed(sentence_start_, bounds_.sentence_time))
    return bound_reached{which::sentence_time, 0, bounds_.sentence_time};
  return std::nullopt;
}

bound_reached work_watch::why_not_drawn() const {
  using which = bound_reached::which;
  const std::uint64_t run = left(bounds_.run_cells, run_cells_);
  const std::uint64_t sentence = left(bounds_.sentence_cells, sentence_cells_);
  // On a tie the run is named before the sentence, and the sentence before the drawing. A total is
  // blamed only if earlier drawings used some of it: with 950 of a sentence's 1000 cells used and
  // 100 allowed per drawing, the 50 left name the sentence's bound, given as 1000.
  if (run_cells_ > 0 && run <= sentence && run <= bounds_.drawing_cells) {
    run_spent_ = true;
    return {which::run_cells, bounds_.run_cells, {}};
  }
  if (sentence_cells_ > 0 && sentence <= bounds_.drawing_cells)
    return {which::sentence_cells, bounds_.sentence_cells, {}};
  // What is left of every bound: the drawing's own, or less.
  return {which::drawing_cells, drawing_budget(), {}};
}

}  // namespace zv
