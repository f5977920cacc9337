// The lexicon on generated files of 100,000 and a million words in all ten
// classes, with accented letters and escapes (also in UTF-8, and a million
// short plain words): the load on one thread and on every core, in process
// and as the whole program (`zorvalen analyse --lexicon FILE x`, on one
// core and on all), each against a line count of the same file in the same
// iterations (memchr in process, `wc -l` as a program); save against the
// line count, membership on a million words against ten, the conversion of
// UTF-8 words, and the peak memory of a load against the file's size.
// bench/load_compare.sh gives the whole-program comparison on its own.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "base/file_reader.h"
#include "base/parallel.h"
#include "grid/cp437.h"
#include "lexicon/lexicon.h"
#include "lexicon/lexicon_file.h"
#include "lexicon/utf8_words.h"
#include "lexicon_words.h"
#include "program_runs.h"

// Every operator new of the program goes through this counter, so that a
// benchmark can read the live and the peak heap around one operation.
namespace {
std::atomic<std::size_t> live_bytes{0};
std::atomic<std::size_t> peak_bytes{0};

void* counted_alloc(std::size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (!p) throw std::bad_alloc();
  const std::size_t now = live_bytes += malloc_usable_size(p);
  std::size_t peak = peak_bytes.load(std::memory_order_relaxed);
  while (now > peak && !peak_bytes.compare_exchange_weak(peak, now)) {
  }
  return p;
}

void counted_free(void* p) {
  if (!p) return;
  live_bytes -= malloc_usable_size(p);
  std::free(p);
}
}  // namespace

void* operator new(std::size_t size) { return counted_alloc(size); }
void* operator new[](std::size_t size) { return counted_alloc(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return counted_alloc(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return counted_alloc(size);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept { counted_free(p); }
void operator delete[](void* p) noexcept { counted_free(p); }
void operator delete(void* p, std::size_t) noexcept { counted_free(p); }
void operator delete[](void* p, std::size_t) noexcept { counted_free(p); }

namespace zv {
namespace {

constexpr std::size_t million = 1000000;

using bench::class_for;
using bench::make_word;
using bench::next_random;

// What a generated file holds: the accented words in code page 437, the
// same in UTF-8, or plain words of 2 to 12 letters (the shortest lines,
// where the lexicon's cost per word weighs most against the file).
enum class file_kind { accented, accented_utf8, short_plain };

// A generated file, made once for the whole run.
struct lexicon_file_fixture {
  std::filesystem::path folder;
  std::string path, save_path;
  std::size_t words = 0, file_bytes = 0;

  lexicon_file_fixture(std::size_t count, file_kind kind) : words(count) {
    std::string pattern = (std::filesystem::temp_directory_path() / "zv-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    folder = pattern;
    path = (folder / "analisis.len").string();
    save_path = (folder / "saved.len").string();
    uint64_t state = 42;
    {
      lexicon lex;
      for (std::size_t i = 0; i < count; ++i) {
        const word_class c = class_for(next_random(state));
        lex.add_fact(c, kind == file_kind::short_plain ? bench::make_short_word(state)
                                                       : make_word(i, state));
      }
      save_facts(lex, path);
    }
    if (kind == file_kind::accented_utf8) {
      std::ifstream in(path, std::ios::binary);
      const std::string text{std::istreambuf_iterator<char>(in), {}};
      std::ofstream(path, std::ios::binary | std::ios::trunc) << cp437_to_utf8(text);
    }
    file_bytes = std::filesystem::file_size(path);
  }
  ~lexicon_file_fixture() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
};

lexicon_file_fixture& fixture(std::size_t words = million, file_kind kind = file_kind::accented) {
  static std::map<std::pair<std::size_t, file_kind>, std::unique_ptr<lexicon_file_fixture>> files;
  auto& f = files[{words, kind}];
  if (!f) f = std::make_unique<lexicon_file_fixture>(words, kind);
  return *f;
}

// The baseline: read the file in pieces and count its line feeds.
std::size_t count_lines(const std::string& path) {
  static std::unique_ptr<char[]> buffer(new char[1 << 20]);
  file_reader reader(path);
  std::size_t lines = 0;
  while (const std::size_t n = reader.read(buffer.get(), 1 << 20)) {
    const char* p = buffer.get();
    const char* const end = p + n;
    while (const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p))) {
      ++lines;
      p = static_cast<const char*>(lf) + 1;
    }
  }
  return lines;
}

using clock_type = std::chrono::steady_clock;

double seconds_of(const auto& f) {
  const auto start = clock_type::now();
  f();
  return std::chrono::duration<double>(clock_type::now() - start).count();
}

void BM_LineCount(benchmark::State& state) {
  const auto& f = fixture(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(count_lines(f.path));
  state.counters["file_MB"] = static_cast<double>(f.file_bytes) / 1e6;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.file_bytes));
}
BENCHMARK(BM_LineCount)->Arg(100000)->Arg(million)->Unit(benchmark::kMillisecond);

// Each iteration times a line count and a load of the same file one after
// the other; only the load is the iteration's time, and the ratio of the
// two sums is reported. Second argument: the threads (0: one per core).
void BM_Load(benchmark::State& state) {
  const auto& f = fixture(static_cast<std::size_t>(state.range(0)));
  const auto threads = static_cast<unsigned>(state.range(1));
  double count_total = 0, load_total = 0;
  for (auto _ : state) {
    count_total += seconds_of([&] { benchmark::DoNotOptimize(count_lines(f.path)); });
    auto lex = std::make_unique<lexicon>();
    const double t = seconds_of([&] { load_facts(*lex, f.path, {.threads = threads}); });
    if (lex->total_size() != f.words) state.SkipWithError("load lost words");
    load_total += t;
    state.SetIterationTime(t);
  }
  state.counters["load_over_line_count"] = load_total / count_total;
  state.counters["line_count_ms"] = 1e3 * count_total / static_cast<double>(state.iterations());
  state.counters["cores"] = threads != 0 ? threads : core_count();
}
// The sizes between 25,000 and 200,000 words (0.6 to 4.6 MB) show where
// the threads start to pay: the load's threshold.
BENCHMARK(BM_Load)
    ->ArgsProduct({{25000, 50000, 100000, 200000, million}, {1, 0}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The load of a million words of each kind against the line count of the
// same file: first argument the threads (0: one per core), second the kind
// (0 accented, 1 the same in UTF-8, 2 short plain words).
void BM_LoadKind(benchmark::State& state) {
  const auto threads = static_cast<unsigned>(state.range(0));
  const auto& f = fixture(million, static_cast<file_kind>(state.range(1)));
  double count_total = 0, load_total = 0;
  for (auto _ : state) {
    count_total += seconds_of([&] { benchmark::DoNotOptimize(count_lines(f.path)); });
    auto lex = std::make_unique<lexicon>();
    const double t = seconds_of([&] { load_facts(*lex, f.path, {.threads = threads}); });
    if (lex->total_size() != f.words) state.SkipWithError("load lost words");
    load_total += t;
    state.SetIterationTime(t);
  }
  state.counters["load_over_line_count"] = load_total / count_total;
  state.counters["file_MB"] = static_cast<double>(f.file_bytes) / 1e6;
}
BENCHMARK(BM_LoadKind)
    ->ArgsProduct({{1, 0}, {0, 1, 2}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// UTF-8 words to code page 437, one at a time: the general conversion (0)
// and the loader's, checking as it goes, sixteen bytes at a time (1).
void BM_Utf8WordToCp437(benchmark::State& state) {
  const bool in_blocks = state.range(0) != 0;
  uint64_t random = 3;
  std::vector<std::string> words;
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < 4096; ++i) {
    words.push_back(cp437_to_utf8(make_word(i, random)));
    bytes += words.back().size();
    words.back().reserve(words.back().size() + 32);  // the room past the word it may read
  }
  const pair_letters& letters = pair_letter_table();
  std::string out(4096, '\0');
  std::size_t i = 0, total = 0;
  for (auto _ : state) {
    const std::string& w = words[i++ & 4095];
    total += in_blocks ? utf8_pairs_to_cp437(w, w.capacity(), out.data(), letters)
                       : utf8_to_cp437(w, out.data());
  }
  benchmark::DoNotOptimize(total);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes / words.size()));
}
BENCHMARK(BM_Utf8WordToCp437)->Arg(0)->Arg(1);

using bench::program_run;

// The runs come from a small process started before any fixture is made:
// a run's peak resident size counts the process it was forked from.
bench::spawner* runner = nullptr;

program_run run_program(const std::vector<std::string>& args, bool one_core) {
  return runner->run(args, one_core ? 0 : -1);
}

// `wc -l FILE` as a program, the floor of any program that reads the file.
void BM_LineCountProcess(benchmark::State& state) {
  const auto& f = fixture(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    const program_run wc = run_program({"wc", "-l", f.path}, state.range(1) != 0);
    if (wc.status != 0) state.SkipWithError("wc failed");
    state.SetIterationTime(wc.seconds);
  }
}
BENCHMARK(BM_LineCountProcess)
    ->ArgsProduct({{100000, million}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The whole program loading the file before it analyses one word, against
// `wc -l` run just before it on the same cores; second argument 1: on one
// core. It exits with 1, as the one word is no sentence it recognises.
void BM_LoadProcess(benchmark::State& state) {
  const auto& f = fixture(static_cast<std::size_t>(state.range(0)));
  const bool one_core = state.range(1) != 0;
  double wc_total = 0, load_total = 0;
  std::size_t peak = 0;
  for (auto _ : state) {
    wc_total += run_program({"wc", "-l", f.path}, one_core).seconds;
    const program_run load =
        run_program({ZV_BINARY, "analyse", "--lexicon", f.path, "x"}, one_core);
    if (load.status != 1) state.SkipWithError("zorvalen analyse failed");
    load_total += load.seconds;
    peak = std::max(peak, load.peak_rss);
    state.SetIterationTime(load.seconds);
  }
  state.counters["load_over_wc"] = load_total / wc_total;
  state.counters["wc_ms"] = 1e3 * wc_total / static_cast<double>(state.iterations());
  state.counters["peak_rss_over_file"] =
      static_cast<double>(peak) / static_cast<double>(f.file_bytes);
  state.counters["cores"] = one_core ? 1 : core_count();
}
BENCHMARK(BM_LoadProcess)
    ->ArgsProduct({{100000, million}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_Save(benchmark::State& state) {
  const auto& f = fixture();
  lexicon lex;
  load_facts(lex, f.path);
  double count_total = 0, save_total = 0;
  for (auto _ : state) {
    count_total += seconds_of([&] { benchmark::DoNotOptimize(count_lines(f.path)); });
    // A new file each time, as the save command writes one: truncating the
    // last one would wait for the disk to take it first.
    std::filesystem::remove(f.save_path);
    const double t = seconds_of([&] { save_facts(lex, f.save_path); });
    save_total += t;
    state.SetIterationTime(t);
  }
  if (std::filesystem::file_size(f.save_path) != f.file_bytes) state.SkipWithError("size differs");
  state.counters["save_over_line_count"] = save_total / count_total;
  state.counters["line_count_ms"] = 1e3 * count_total / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Save)->UseManualTime()->Unit(benchmark::kMillisecond);

// Membership on lexicons of ten to a million words: the first n entries of
// the file, queried with stored and missing words in equal shares (a stored
// word with "x" added is missing), each in three tables.
void BM_HasWord(benchmark::State& state) {
  const auto& f = fixture();
  const auto n = static_cast<std::size_t>(state.range(0));
  lexicon all;
  load_facts(all, f.path);
  lexicon lex;
  std::vector<std::pair<word_class, std::size_t>> entries;
  for (const word_class c : all_word_classes)
    for (std::size_t i = 0; i < all.size(c) && entries.size() < n; ++i) {
      lex.add_fact(c, all.word(c, i));
      entries.emplace_back(c, i);
    }
  lex.build_index();
  uint64_t random = 7;
  std::vector<std::string> queries;
  for (std::size_t i = 0; i < 4096; ++i) {
    const auto [c, k] = entries[next_random(random) % entries.size()];
    queries.emplace_back(all.word(c, k));
    if (i % 2) queries.back() += "x";
  }
  std::size_t i = 0;
  int found = 0;
  for (auto _ : state) {
    const std::string& q = queries[i++ & 4095];
    for (const word_class c : {word_class::sust, word_class::verb, word_class::adj})
      found += lex.has_word(c, q);
  }
  benchmark::DoNotOptimize(found);
  state.counters["words"] = static_cast<double>(lex.total_size());
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * 3));
}
BENCHMARK(BM_HasWord)->Arg(10)->Arg(1000)->Arg(100000)->Arg(1000000);

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM"), 0 if absent.
std::size_t status_bytes(const std::string& field) {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  std::size_t kb = 0;
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, field.c_str(), field.size()) == 0 && line[field.size()] == ':')
      kb = std::strtoull(line + field.size() + 1, nullptr, 10);
  std::fclose(f);
  return kb * 1024;
}

// Resets the peak resident size that VmHWM reports; false where the kernel
// does not offer it.
bool reset_peak_rss() {
  std::FILE* f = std::fopen("/proc/self/clear_refs", "w");
  if (!f) return false;
  const bool ok = std::fputs("5", f) >= 0;
  return std::fclose(f) == 0 && ok;
}

// The memory at its highest while a file is loaded into an empty lexicon,
// everything the load holds at once included, against the file's size, on
// one thread and on every core: as resident memory where the kernel can
// tell, the true figure, and as the heap counted at every operator new,
// which leaves out the large buffers that are mapped for themselves.
void BM_LoadPeakMemory(benchmark::State& state) {
  const auto threads = static_cast<unsigned>(state.range(0));
  const auto& f = fixture(million, static_cast<file_kind>(state.range(1)));
  for (auto _ : state) {
    // Freed memory that the allocator still holds would be reused without
    // showing in the resident size: give it back first.
    malloc_trim(0);
    const bool rss = reset_peak_rss();
    const std::size_t rss_before = status_bytes("VmRSS");
    const std::size_t before = live_bytes.load();
    peak_bytes = before;
    std::size_t kept = 0, rss_peak = 0;
    {
      lexicon lex;
      load_facts(lex, f.path, {.threads = threads});
      kept = live_bytes.load() - before;
      rss_peak = status_bytes("VmHWM");
    }
    const std::size_t peak = peak_bytes.load() - before;
    const auto file = static_cast<double>(f.file_bytes);
    state.counters["file_MB"] = file / 1e6;
    state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
    state.counters["peak_over_file"] = static_cast<double>(peak) / file;
    state.counters["kept_over_file"] = static_cast<double>(kept) / file;
    if (rss && rss_peak > rss_before)
      state.counters["rss_peak_over_file"] = static_cast<double>(rss_peak - rss_before) / file;
  }
}
// Second argument: the kind of file, as in BM_LoadKind.
BENCHMARK(BM_LoadPeakMemory)
    ->ArgsProduct({{1, 0}, {0, 2}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zv

int main(int argc, char** argv) {
  zv::bench::spawner runs;
  zv::runner = &runs;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
