// The full-screen editor and viewer on a text of 100,000 lines: opening it,
// and single keystrokes once it is open, through the scripted terminal.
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "grid/cp437.h"
#include "terminal/console.h"
#include "terminal/pc_keys.h"
#include "terminal/scripted_terminal.h"
#include "terminal/text_editor.h"
#include "terminal/text_viewer.h"

namespace zv {
namespace {

constexpr int text_lines = 100000;

// Lines like those of a lexicon file, accents included, about 2 MB.
const std::string& big_text() {
  static const std::string text = [] {
    const std::string classes[] = {"sust", "adj", "verb", "adv", "prepos"};
    const std::string word = "paraulaçà"_cp;
    std::string t;
    for (int i = 0; i < text_lines; ++i)
      t += classes[i % 5] + "(\"" + word + std::to_string(i) + "\").\n";
    return t;
  }();
  return text;
}

using runner = std::function<void(console&, const std::string&)>;

void run_editor(console& con, const std::string& text) {
  benchmark::DoNotOptimize(edit_text(con, text));
}
void run_viewer(console& con, const std::string& text) { view_text(con, text); }

struct stroke {
  bool extended;
  uint8_t code;
};

void push(scripted_terminal& t, const stroke& s) {
  if (s.extended)
    t.extended(s.code);
  else
    t.key(s.code);
}

// Opening: the text is split into lines, the first screen drawn, and the
// first key (Esc, or F10 with the text joined again) ends it.
void open(benchmark::State& state, const runner& run, stroke leave) {
  const std::string& text = big_text();
  for (auto _ : state) {
    scripted_terminal t;
    console con{t};
    con.open_window(2, 0x0E, 0x1E, "", 1, 1, 23, 78);
    push(t, leave);
    run(con, text);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// Keystrokes: only the time from the key wait before the first measured key
// to the wait after the last one counts, so the opening and the keys that
// bring the cursor into place are left out.
void keys(benchmark::State& state, const runner& run, const std::vector<stroke>& before,
          stroke measured, std::size_t count) {
  using clock = std::chrono::steady_clock;
  const std::string& text = big_text();
  double total = 0;
  for (auto _ : state) {
    scripted_terminal t;
    console con{t};
    con.open_window(2, 0x0E, 0x1E, "", 1, 1, 23, 78);
    for (const auto& s : before) push(t, s);
    for (std::size_t i = 0; i < count; ++i) push(t, measured);
    clock::time_point start{}, stop{};
    t.on_wait = [&](const screen&) {
      const std::size_t left = t.keys_left();
      if (left == count) start = clock::now();
      if (left == 0) stop = clock::now();
    };
    try {
      run(con, text);
    } catch (const script_exhausted&) {
    }
    const double seconds = std::chrono::duration<double>(stop - start).count();
    state.SetIterationTime(seconds);
    total += seconds;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
  state.counters["us_per_key"] = total / static_cast<double>(state.iterations() * count) * 1e6;
}

constexpr stroke pgdn{true, pc::scan::pgdn}, down{true, pc::scan::down}, esc{false, pc::escape},
    f10{true, pc::scan::f(10)}, enter{false, pc::enter}, letter{false, 'x'};

void BM_EditorOpenEsc(benchmark::State& s) { open(s, run_editor, esc); }
void BM_EditorOpenF10(benchmark::State& s) { open(s, run_editor, f10); }
void BM_ViewerOpen(benchmark::State& s) { open(s, run_viewer, esc); }

void BM_EditorPgDn(benchmark::State& s) { keys(s, run_editor, {}, pgdn, 1000); }
void BM_EditorDown(benchmark::State& s) { keys(s, run_editor, {}, down, 1000); }
// In the middle of the text: 2,500 pages down is line 50,001.
void BM_EditorTypeInMiddle(benchmark::State& s) {
  keys(s, run_editor, std::vector<stroke>(2500, pgdn), letter, 1000);
}
void BM_EditorEnterInMiddle(benchmark::State& s) {
  keys(s, run_editor, std::vector<stroke>(2500, pgdn), enter, 1000);
}
void BM_ViewerPgDn(benchmark::State& s) { keys(s, run_viewer, {}, pgdn, 1000); }
void BM_ViewerDown(benchmark::State& s) { keys(s, run_viewer, {}, down, 1000); }

BENCHMARK(BM_EditorOpenEsc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorOpenF10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewerOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorPgDn)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorDown)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorTypeInMiddle)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorEnterInMiddle)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewerPgDn)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewerDown)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zv

BENCHMARK_MAIN();
