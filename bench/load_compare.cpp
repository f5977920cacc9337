// The whole program loading a lexicon against `wc -l` of the same file:
// `zorvalen analyse --lexicon FILE x` (the load, then one word that is no
// sentence, exit status 1) run in turn with `wc -l FILE`, and with the same
// file in UTF-8, in the same rounds, on every core and on one. Prints the
// min/median/max of each, the ratios of the medians and the peak resident
// size over the file's size. The files (a million and three million
// generated words, a million short plain words, and the UTF-8 copies of
// the first two) are written to a temporary folder and removed at the end.
//
//   load_compare [--runs N] [--cpu K] [--only NAME] [--binary PATH] [--before PATH]
//                [--pause SECONDS]
//
// --before adds the loads of another build of the program (the one before
// a change) to the same rounds. --pause waits that long before each load:
// what a program started after a while meets, where the memory that the
// runs before gave back is no longer at hand (a virtual machine whose host
// takes back the guest's free memory does so within seconds). Without it,
// each load finds the memory of the one before still warm.
//
// bench/load_compare.sh builds and runs it.
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "grid/cp437.h"
#include "lexicon/lexicon.h"
#include "lexicon/lexicon_file.h"
#include "lexicon_words.h"
#include "program_runs.h"

namespace zv {
namespace {

using bench::program_run;
using bench::spawner;

struct lexicon_file {
  std::string name, path;
  std::size_t bytes = 0;
};

std::size_t file_size(const std::string& path) {
  return static_cast<std::size_t>(std::filesystem::file_size(path));
}

lexicon_file write_words(const std::filesystem::path& folder, const std::string& name,
                         std::size_t count, bool short_words) {
  lexicon lex;
  uint64_t state = 42;
  for (std::size_t i = 0; i < count; ++i) {
    const word_class c = bench::class_for(bench::next_random(state));
    lex.add_fact(c, short_words ? bench::make_short_word(state) : bench::make_word(i, state));
  }
  lexicon_file f{name, (folder / (name + ".len")).string()};
  save_facts(lex, f.path);
  f.bytes = file_size(f.path);
  return f;
}

// The same words in UTF-8.
lexicon_file utf8_copy(const lexicon_file& from, const std::string& name) {
  std::ifstream in(from.path, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  lexicon_file f{name, std::filesystem::path(from.path).replace_filename(name + ".len").string()};
  std::ofstream(f.path, std::ios::binary) << cp437_to_utf8(text);
  f.bytes = file_size(f.path);
  return f;
}

struct series {
  std::string label;
  std::vector<std::string> args;
  int expected_status = 0;
  std::size_t file_bytes = 0;
  std::vector<double> seconds;
  std::size_t peak_rss = 0;
  bool failed = false;
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// `runs` rounds, each running every series once in turn, after one round
// that is not counted (the files into the page cache).
void alternate(spawner& runner, std::vector<series>& all, int runs, int cpu, double pause) {
  for (int round = -1; round < runs; ++round)
    for (series& s : all) {
      if (pause > 0 && &s != &all.front())
        std::this_thread::sleep_for(std::chrono::duration<double>(pause));
      const program_run r = runner.run(s.args, cpu);
      if (r.status != s.expected_status) s.failed = true;
      if (round < 0) continue;
      s.seconds.push_back(r.seconds);
      s.peak_rss = std::max(s.peak_rss, r.peak_rss);
    }
}

void report(const std::vector<series>& all, const std::string& where) {
  std::printf("  %s\n", where.c_str());
  const double wc = median(all.front().seconds);
  for (const series& s : all) {
    const auto [lo, hi] = std::minmax_element(s.seconds.begin(), s.seconds.end());
    std::printf("    %-24s min %8.1f  median %8.1f  max %8.1f ms", s.label.c_str(), *lo * 1e3,
                median(s.seconds) * 1e3, *hi * 1e3);
    if (&s != &all.front()) {
      std::printf("  %5.2fx wc", median(s.seconds) / wc);
      std::printf("  peak RSS %6.1f MB = %4.2fx file", static_cast<double>(s.peak_rss) / 1e6,
                  static_cast<double>(s.peak_rss) / static_cast<double>(s.file_bytes));
    }
    if (s.failed) std::printf("  (exit status not as expected)");
    std::printf("\n");
  }
  // UTF-8 over code page 437, for each program.
  for (std::size_t k = 1; k + 1 < all.size(); ++k)
    if (all[k + 1].label == all[k].label + " UTF-8")
      std::printf("    %s over %s: %.2fx\n", all[k + 1].label.c_str(), all[k].label.c_str(),
                  median(all[k + 1].seconds) / median(all[k].seconds));
}

// The last processor this process may run on: the first ones are where
// the system and other programs tend to run.
int last_allowed_cpu() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0) return 0;
  for (int c = CPU_SETSIZE - 1; c >= 0; --c)
    if (CPU_ISSET(c, &allowed)) return c;
  return 0;
}

int main_program(int argc, char** argv) {
  int runs = 9, cpu = last_allowed_cpu();
  double pause = 0;
  std::string binary = ZV_BINARY, only, before;
  for (int i = 1; i < argc; i += 2) {
    const std::string option = argv[i];
    if (i + 1 == argc) {
      std::fprintf(stderr,
                   "usage: load_compare [--runs N] [--cpu K] [--only 1M|3M|1M-short] "
                   "[--binary PATH] [--before PATH] [--pause SECONDS]\n");
      return 2;
    }
    if (option == "--runs") {
      runs = std::max(1, std::atoi(argv[i + 1]));
    } else if (option == "--cpu") {
      cpu = std::atoi(argv[i + 1]);
    } else if (option == "--only") {
      only = argv[i + 1];
    } else if (option == "--binary") {
      binary = argv[i + 1];
    } else if (option == "--before") {
      before = argv[i + 1];
    } else if (option == "--pause") {
      pause = std::max(0.0, std::atof(argv[i + 1]));
    } else {
      std::fprintf(stderr, "load_compare: unknown option %s\n", argv[i]);
      return 2;
    }
  }

  spawner runner;  // before anything large is in memory
  std::string pattern = (std::filesystem::temp_directory_path() / "zv-load-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) return 2;
  const std::filesystem::path folder = pattern;
  struct group {
    lexicon_file cp437;
    lexicon_file utf8;  // path empty: none
  };
  std::vector<group> groups;
  const auto wanted = [&](const std::string& name) { return only.empty() || only == name; };
  std::fprintf(stderr, "writing the files in %s\n", folder.c_str());
  if (wanted("1M")) {
    const lexicon_file f = write_words(folder, "1M", 1000000, false);
    groups.push_back({f, utf8_copy(f, "1M-utf8")});
  }
  if (wanted("3M")) {
    const lexicon_file f = write_words(folder, "3M", 3000000, false);
    groups.push_back({f, utf8_copy(f, "3M-utf8")});
  }
  if (wanted("1M-short")) groups.push_back({write_words(folder, "1M-short", 1000000, true), {}});

  std::printf("%s analyse --lexicon FILE x against wc -l FILE, %d alternated rounds",
              binary.c_str(), runs);
  if (pause > 0) std::printf(", each load after a pause of %.1f s", pause);
  std::printf("\n");
  for (const group& g : groups) {
    std::printf("%s: %.1f MB", g.cp437.name.c_str(), static_cast<double>(g.cp437.bytes) / 1e6);
    if (!g.utf8.path.empty())
      std::printf(" (UTF-8: %.1f MB)", static_cast<double>(g.utf8.bytes) / 1e6);
    std::printf("\n");
    for (const int on : {-1, cpu}) {
      std::vector<series> all;
      all.push_back({"wc -l", {"wc", "-l", g.cp437.path}, 0, g.cp437.bytes, {}, 0, false});
      const auto add_loads = [&](const std::string& label, const std::string& program) {
        for (const lexicon_file* f : {&g.cp437, &g.utf8}) {
          if (f->path.empty()) continue;
          series s{label, {program, "analyse", "--lexicon", f->path, "x"}, 1, f->bytes, {}, 0,
                   false};
          if (f == &g.utf8) s.label += " UTF-8";
          all.push_back(std::move(s));
        }
      };
      add_loads("load", binary);
      if (!before.empty()) add_loads("before: load", before);
      alternate(runner, all, runs, on, pause);
      report(all, on < 0 ? "all cores" : "one core (cpu " + std::to_string(on) + ")");
      std::fflush(stdout);
    }
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return 0;
}

}  // namespace
}  // namespace zv

int main(int argc, char** argv) { return zv::main_program(argc, argv); }
