#include "service/analysis_bounds.h"

#include <algorithm>

namespace zv {
namespace {

bool passed(work_watch::clock::time_point start, std::chrono::milliseconds bound) {
  return bound != std::chrono::milliseconds::max() && work_watch::clock::now() - start > bound;
}

std::string duration_text(std::chrono::milliseconds d) {
  if (d.count() > 0 && d.count() % 1000 == 0) return std::to_string(d.count() / 1000) + " s";
  return std::to_string(d.count()) + " ms";
}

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

std::optional<std::string> work_watch::time_up() const {
  if (passed(run_start_, bounds_.run_time)) {
    run_spent_ = true;
    return "the analysis took more than " + duration_text(bounds_.run_time);
  }
  if (passed(sentence_start_, bounds_.sentence_time))
    return "it took more than " + duration_text(bounds_.sentence_time);
  return std::nullopt;
}

std::string work_watch::why_not_drawn() const {
  const std::uint64_t run = left(bounds_.run_cells, run_cells_);
  const std::uint64_t sentence = left(bounds_.sentence_cells, sentence_cells_);
  if (run_cells_ > 0 && run <= sentence && run <= bounds_.drawing_cells) {
    run_spent_ = true;
    return "the drawings of all the sentences would pass " + std::to_string(bounds_.run_cells) +
           " cells";
  }
  if (sentence_cells_ > 0 && sentence <= bounds_.drawing_cells)
    return "the drawings of one sentence would pass " + std::to_string(bounds_.sentence_cells) +
           " cells";
  return "its drawing would pass " + std::to_string(drawing_budget()) + " cells";
}

}  // namespace zv
