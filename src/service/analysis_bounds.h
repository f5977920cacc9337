#pragma once
// How much work `zorvalen analyse` gives one sentence, and one run: the
// cells of the canvases it draws and the time it takes. A sentence of 1,000
// words that every class holds has readings of some 28 million cells each
// and more readings than anyone could read; without bounds, --all N would
// draw them for as long as N allows. When a bound is reached the sentence
// keeps the readings printed so far and the command says so; output that
// reaches no bound is the same as without bounds.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace zv {

struct analysis_bounds {
  std::uint64_t drawing_cells;   // the canvas of one drawing (rows times columns)
  std::uint64_t sentence_cells;  // every drawing of one sentence
  std::uint64_t run_cells;       // every drawing of every sentence of the run
  std::chrono::milliseconds sentence_time;
  std::chrono::milliseconds run_time;
  // Not a bound on the work: an svg picture of several readings keeps
  // their drawings for its two passes up to this many cells, and beyond
  // draws them again for each pass.
  std::uint64_t picture_kept_cells = std::uint64_t{1} << 24;
};

// The command line's: a drawing of up to 64 Mi cells (some 300 MB at its
// peak), a sentence of up to 1 Gi cells (a gigabyte of text) and a minute;
// nothing for the run, whose sentences are printed and dropped one by one.
inline constexpr analysis_bounds command_line_bounds{std::uint64_t{1} << 26, std::uint64_t{1} << 30,
                                                     UINT64_MAX, std::chrono::seconds(60),
                                                     std::chrono::milliseconds::max()};

// Which bound stopped a sentence's readings, with the bound itself.
struct bound_reached {
  enum class which { run_time, sentence_time, run_cells, sentence_cells, drawing_cells };
  which bound;
  std::uint64_t cells = 0;            // of the cell bounds
  std::chrono::milliseconds time{0};  // of the time bounds
};

// The end of a sentence's note, such as "it took more than 60 s".
std::string bound_text(const bound_reached& b);

// Keeps the count of what a run has used against its bounds.
class work_watch {
 public:
  using clock = std::chrono::steady_clock;

  explicit work_watch(const analysis_bounds& bounds);

  void start_sentence();
  // The cells that the next drawing may have: within the bound of a drawing
  // and what the sentence and the run have left.
  std::uint64_t drawing_budget() const;
  void add_drawing(std::uint64_t cells);
  // Why no further reading may be drawn now; nothing while time is left.
  std::optional<bound_reached> time_up() const;
  // Why a drawing did not fit in drawing_budget().
  bound_reached why_not_drawn() const;
  // Whether the run's own bound was reached (cells or time): then no
  // further sentence is analysed.
  bool run_spent() const { return run_spent_; }
  const analysis_bounds& bounds() const { return bounds_; }

 private:
  analysis_bounds bounds_;
  clock::time_point run_start_, sentence_start_;
  std::uint64_t run_cells_ = 0, sentence_cells_ = 0;
  mutable bool run_spent_ = false;
};

}  // namespace zv
