// The command-line commands at the scale of a whole word list: importing
// the Apertium analysis of Debian's wcatalan list (about 610,000 forms), and
// `analyse` over 10,000 sentences with the lexicon that import gives, in
// every output format.
//
// The analyser's output is made once with lt-proc (lttoolbox,
// apertium-spa-cat) from /usr/share/dict/catalan (wcatalan); without those
// packages the benchmarks say so and skip.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cli/analyse_cli.h"
#include "cli/import_cli.h"
#include "grid/cp437.h"
#include "lexicon/apertium_import.h"
#include "lexicon/lexicon.h"
#include "lexicon/lexicon_file.h"

namespace zv {
namespace {

namespace fs = std::filesystem;

constexpr const char* word_list = "/usr/share/dict/catalan";
constexpr const char* analyser = "/usr/share/apertium/apertium-spa-cat/cat-spa.automorf.bin";
constexpr int sentence_count = 10000;

fs::path work_folder() {
  static const fs::path folder = [] {
    fs::path p = fs::temp_directory_path() / ("zv_cli_bench_" + std::to_string(::getpid()));
    fs::create_directories(p);
    return p;
  }();
  return folder;
}

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// lt-proc's output for the whole word list, or "" when it cannot be made.
const std::string& word_list_stream() {
  static const std::string stream = [] {
    if (!fs::exists(word_list) || !fs::exists(analyser)) return std::string();
    const fs::path out = work_folder() / "catalan.lt-proc.txt";
    const std::string command = std::string("lt-proc ") + analyser + " < " + word_list + " > " +
                                out.string() + " 2>/dev/null";
    if (std::system(command.c_str()) != 0) return std::string();
    return read_file(out);
  }();
  return stream;
}

bool skip_without_analyser(benchmark::State& state) {
  if (!word_list_stream().empty()) return false;
  state.SkipWithError("needs lttoolbox, apertium-spa-cat and wcatalan installed");
  return true;
}

// The lexicon file that importing the whole word list gives.
const std::string& imported_lexicon_file() {
  static const std::string path = [] {
    lexicon lex;
    import_apertium(lex, word_list_stream(), true);
    const std::string p = (work_folder() / "catalan.len").string();
    save_facts(lex, p);
    return p;
  }();
  return path;
}

// 10,000 sentences of words of the imported lexicon, in the shapes the
// grammar knows, drawn with a fixed seed; one in ten ends with a word of no
// class and is not recognised.
const std::string& sentences() {
  static const std::string text = [] {
    lexicon lex;
    load_facts(lex, imported_lexicon_file());
    std::mt19937 random(7);
    const auto pick = [&](word_class c) {
      std::uniform_int_distribution<std::size_t> at(0, lex.size(c) - 1);
      return cp437_to_utf8(lex.word(c, at(random)));
    };
    using enum word_class;
    const std::vector<std::vector<word_class>> shapes = {
        {art, adj, sust, verb, art, adj, sust},  // the shape of the program's example
        {art, sust, verb, art, sust},
        {propio, verb},
        {art, sust, rel, verb, art, sust},
        {art, sust, prepos, propio, verb},
        {verb, art, sust},
        {pronom, verb, adv},
        {art, sust, conjunc, verb, sust},
        {art, sust, verb, prepos, art, sust},
    };
    std::string t;
    for (int i = 0; i < sentence_count; ++i) {
      const auto& shape = shapes[static_cast<std::size_t>(i) % shapes.size()];
      for (std::size_t k = 0; k < shape.size(); ++k) {
        if (k > 0) t += ' ';
        t += pick(shape[k]);
      }
      if (i % 10 == 9) t += " qwxz";  // a word of no class: not recognised
      t += '\n';
    }
    return t;
  }();
  return text;
}

// The stream read, mapped and added to an empty lexicon in memory.
void BM_ImportWordListInMemory(benchmark::State& state) {
  if (skip_without_analyser(state)) return;
  const std::string& stream = word_list_stream();
  import_counts counts;
  for (auto _ : state) {
    lexicon lex;
    counts = import_apertium(lex, stream, looks_like_utf8(stream));
    benchmark::DoNotOptimize(lex.total_size());
  }
  state.counters["words"] = static_cast<double>(counts.words_read);
  state.counters["entries"] = static_cast<double>(counts.entries_added);
  state.counters["words_per_second"] = benchmark::Counter(
      static_cast<double>(counts.words_read) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ImportWordListInMemory)->Unit(benchmark::kMillisecond)->Iterations(5);

// The whole command: the stream from standard input into a new lexicon
// file, written through a temporary file.
void BM_ImportWordListCommand(benchmark::State& state) {
  if (skip_without_analyser(state)) return;
  const std::string& stream = word_list_stream();
  const std::string path = (work_folder() / "import.len").string();
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(path);
    fs::remove(work_folder() / "import.bak");
    std::istringstream in(stream);
    std::ostringstream out, err;
    cli_io io{in, out, err, false};
    state.ResumeTiming();
    if (import_apertium_command({"--lexicon", path}, io) != 0) state.SkipWithError("import failed");
  }
}
BENCHMARK(BM_ImportWordListCommand)->Unit(benchmark::kMillisecond)->Iterations(5);

// The lexicon file of the whole word list loaded, as analyse does first.
void BM_LoadImportedLexicon(benchmark::State& state) {
  if (skip_without_analyser(state)) return;
  const std::string& path = imported_lexicon_file();
  for (auto _ : state) {
    lexicon lex;
    load_facts(lex, path);
    benchmark::DoNotOptimize(lex.total_size());
  }
  state.counters["file_bytes"] = static_cast<double>(fs::file_size(path));
}
BENCHMARK(BM_LoadImportedLexicon)->Unit(benchmark::kMillisecond)->Iterations(5);

// analyse over the 10,000 sentences read from standard input, the lexicon
// load included; items are sentences. The SVG pictures go to one file per
// sentence (standard output takes one picture), so their time includes
// writing 10,000 files. The argument is --jobs: 1 for one job, 0 for the
// default (the cores this process may use). Time is the wall's; CPU is the
// whole process's (its threads: the jobs, and with --output the one that
// writes the files while one job analyses).
void analyse_sentences(benchmark::State& state, std::vector<std::string> options) {
  if (skip_without_analyser(state)) return;
  if (state.range(0) > 0) options.insert(options.end(), {"--jobs", std::to_string(state.range(0))});
  const std::string& text = sentences();
  const std::string& path = imported_lexicon_file();
  std::vector<std::string> args = {"--lexicon", path};
  args.insert(args.end(), options.begin(), options.end());
  const bool to_files = std::find(options.begin(), options.end(), "--output") != options.end();
  std::string output;
  for (auto _ : state) {
    std::istringstream in(text);
    std::ostringstream out, err;
    cli_io io{in, out, err, false};
    benchmark::DoNotOptimize(analyse_command_line(args, io));
    output = std::move(out).str();
  }
  state.SetItemsProcessed(state.iterations() * sentence_count);
  if (to_files) {
    std::uintmax_t bytes = 0;
    for (const auto& file : fs::directory_iterator(work_folder() / "pictures"))
      bytes += file.file_size();
    state.counters["output_bytes"] = static_cast<double>(bytes);
    return;
  }
  state.counters["output_bytes"] = static_cast<double>(output.size());
  // How many of the sentences were recognised, from the output itself.
  const bool json = std::find(options.begin(), options.end(), "json") != options.end();
  const std::string_view marker = json ? "\"recognised\":false" : ">> FRASE NO RECONEGUDA";
  long not_recognised = 0;
  for (std::size_t at = output.find(marker); at != std::string::npos;
       at = output.find(marker, at + 1))
    ++not_recognised;
  state.counters["recognised"] = static_cast<double>(sentence_count - not_recognised);
}
// The whole tree, as text and as a picture, beside the screen's window and
// the formats that hold the whole tree without drawing it.
void BM_Analyse10000Text(benchmark::State& state) {
  analyse_sentences(state, {"--format", "text"});
}
void BM_Analyse10000TextScreen(benchmark::State& state) {
  analyse_sentences(state, {"--format", "text", "--screen"});
}
void BM_Analyse10000Brackets(benchmark::State& state) {
  analyse_sentences(state, {"--format", "brackets"});
}
void BM_Analyse10000Json(benchmark::State& state) {
  analyse_sentences(state, {"--format", "json"});
}
void BM_Analyse10000Svg(benchmark::State& state) {
  analyse_sentences(state, {"--format", "svg", "--output", (work_folder() / "pictures").string()});
}
BENCHMARK(BM_Analyse10000Text)
    ->ArgName("jobs")
    ->Arg(1)
    ->Arg(0)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_Analyse10000TextScreen)
    ->ArgName("jobs")
    ->Arg(1)
    ->Arg(0)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_Analyse10000Brackets)
    ->ArgName("jobs")
    ->Arg(1)
    ->Arg(0)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_Analyse10000Json)
    ->ArgName("jobs")
    ->Arg(1)
    ->Arg(0)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_Analyse10000Svg)
    ->ArgName("jobs")
    ->Arg(1)
    ->Arg(0)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Every reading of one sentence of 1,000 words that all ten classes hold
// (26 letters, each in every class), each reading a drawing of some 28
// million cells: they are written as they are drawn, so memory holds one
// drawing, and the bounds stop the sentence (json, at 1 Gi cells). Needs
// nothing installed. Peak memory is the process's so far.
class counted_output : public std::streambuf {
 public:
  std::size_t bytes = 0;

 protected:
  std::streamsize xsputn(const char*, std::streamsize n) override {
    bytes += static_cast<std::size_t>(n);
    return n;
  }
  int_type overflow(int_type c) override {
    ++bytes;
    return traits_type::not_eof(c);
  }
};

void all_readings(benchmark::State& state, std::vector<std::string> options) {
  const fs::path lexicon = work_folder() / "every_class.len";
  {
    std::ofstream out(lexicon, std::ios::binary);
    for (char letter = 'a'; letter <= 'z'; ++letter)
      for (const char* c :
           {"sust", "propio", "pronom", "rel", "art", "adj", "adv", "conjunc", "prepos", "verb"})
        out << c << "(\"" << letter << "\")\r\n";
  }
  std::string sentence;
  std::mt19937 random(1);
  for (int i = 0; i < 1000; ++i)
    sentence += std::string(i > 0 ? " " : "") + char('a' + random() % 26);
  std::vector<std::string> args = {"--lexicon", lexicon.string()};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back(sentence);
  std::size_t bytes = 0;
  std::string err_text;
  for (auto _ : state) {
    std::istringstream in;
    counted_output counted;
    std::ostream out(&counted);
    std::ostringstream err;
    cli_io io{in, out, err, false};
    benchmark::DoNotOptimize(analyse_command_line(args, io));
    bytes = counted.bytes;
    err_text = err.str();
  }
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  state.counters["output_bytes"] = static_cast<double>(bytes);
  state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024;
  state.counters["stopped_by_a_bound"] = err_text.empty() ? 0 : 1;
}
void BM_AnalyseTenReadingsOf1000WordsText(benchmark::State& state) {
  all_readings(state, {"--all", "10"});
}
void BM_AnalyseAllReadingsOf1000WordsJson(benchmark::State& state) {
  all_readings(state, {"--all", "1000", "--format", "json"});
}
BENCHMARK(BM_AnalyseTenReadingsOf1000WordsText)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_AnalyseAllReadingsOf1000WordsJson)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace zv

int main(int argc, char** argv) {
  // ZV_CLI_BENCH_DATA=DIR writes the imported lexicon (catalan.len) and the
  // 10,000 sentences (sentences.txt) there, for whole-process runs of
  // `zorvalen analyse` (bench/cli_compare.sh), and runs nothing else.
  if (const char* keep = std::getenv("ZV_CLI_BENCH_DATA")) {
    if (zv::word_list_stream().empty()) {
      std::fprintf(stderr, "cli_bench: needs lttoolbox, apertium-spa-cat and wcatalan\n");
      return 1;
    }
    const std::filesystem::path folder(keep);
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(zv::imported_lexicon_file(), folder / "catalan.len",
                               std::filesystem::copy_options::overwrite_existing);
    std::ofstream(folder / "sentences.txt", std::ios::binary) << zv::sentences();
    std::error_code ignored;
    std::filesystem::remove_all(zv::work_folder(), ignored);
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  std::filesystem::remove_all(zv::work_folder(), ignored);
  return 0;
}
