// Load on `zorvalen serve`, over loopback only and bounded in time: 16
// clients at once asking for the example sentence as JSON and as SVG, and
// 8 open pages of the interactive program typing a short session over and
// over. Reported: requests (or keys) per second, the median and 99th
// percentile latency, errors, and the resident memory of the server (with
// its sessions' processes) before and after.
//
// Each run lasts ZV_SERVE_BENCH_SECONDS (default 20) seconds.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "support/served_program.h"

namespace zv {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using clock_type = std::chrono::steady_clock;

std::chrono::seconds run_time() {
  const char* value = std::getenv("ZV_SERVE_BENCH_SECONDS");
  const int seconds = value != nullptr ? std::atoi(value) : 20;
  return std::chrono::seconds(std::clamp(seconds, 1, 600));
}

// Kilobytes resident of a process and of its children (the sessions).
long resident_kb(pid_t pid) {
  long total = 0;
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) total += std::atol(line.c_str() + 6);
  const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code ignored;
  for (const auto& task : fs::directory_iterator(tasks, ignored)) {
    std::ifstream children(task.path() / "children");
    for (pid_t child; children >> child;) total += resident_kb(child);
  }
  return total;
}

class bench_server {
 public:
  bench_server() {
    folder_ = fs::temp_directory_path() / ("zv_serve_bench_" + std::to_string(::getpid()));
    fs::create_directories(folder_);
    for (const char* name : {"analisis.len", "analisis.hlp", "analisis.tut"})
      fs::copy_file(fs::path(ZV_SOURCE_DIR) / "data" / name, folder_ / name,
                    fs::copy_options::overwrite_existing);
    program_ = std::make_unique<testing::served_program>(
        ZV_BINARY, folder_,
        std::vector<std::string>{"--lexicon", "analisis.len", "--folder",
                                 (folder_ / "sessions").string(), "--sessions", "8"});
  }
  ~bench_server() {
    program_.reset();
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  int port() const { return program_->port(); }
  long resident() const { return resident_kb(program_->pid()); }

 private:
  fs::path folder_;
  std::unique_ptr<testing::served_program> program_;
};

struct latencies {
  std::vector<double> micros;
  long errors = 0;
};

void report(benchmark::State& state, std::vector<latencies>& per_client, double seconds,
            long before, long after) {
  std::vector<double> all;
  long errors = 0;
  for (auto& l : per_client) {
    all.insert(all.end(), l.micros.begin(), l.micros.end());
    errors += l.errors;
  }
  std::sort(all.begin(), all.end());
  const auto at = [&](double q) {
    return all.empty()
               ? 0.0
               : all[std::min(all.size() - 1,
                              static_cast<std::size_t>(q * static_cast<double>(all.size())))];
  };
  state.counters["per_s"] = static_cast<double>(all.size()) / seconds;
  state.counters["p50_us"] = at(0.50);
  state.counters["p99_us"] = at(0.99);
  state.counters["errors"] = static_cast<double>(errors);
  state.counters["rss_before_kb"] = static_cast<double>(before);
  state.counters["rss_after_kb"] = static_cast<double>(after);
}

const std::string example = "el meu avi agafa el seu abric";

void BM_serve_analyse(benchmark::State& state, const std::string& format) {
  for (auto _ : state) {
    bench_server server;
    const std::string path =
        "/api/analyse?format=" + format + "&frase=" + httplib::detail::encode_query_param(example);
    constexpr int clients = 16;
    std::vector<latencies> per_client(clients);
    const auto load = [&](std::chrono::seconds length) {
      const auto end = clock_type::now() + length;
      std::vector<std::thread> threads;
      for (int i = 0; i < clients; ++i)
        threads.emplace_back([&, i] {
          httplib::Client c("127.0.0.1", server.port());
          c.set_keep_alive(true);
          c.set_tcp_nodelay(true);
          c.set_read_timeout(10, 0);
          while (clock_type::now() < end) {
            const auto t0 = clock_type::now();
            const auto r = c.Get(path.c_str());
            const auto t1 = clock_type::now();
            if (!r || r->status != 200 || r->body.empty()) {
              ++per_client[i].errors;
              continue;
            }
            per_client[i].micros.push_back(
                std::chrono::duration<double, std::micro>(t1 - t0).count());
          }
        });
      for (auto& t : threads) t.join();
    };
    // A second of the same load first, so that "before" is the server at
    // work (its threads started, their memory arenas made), not at rest.
    load(std::chrono::seconds(1));
    per_client.assign(clients, {});
    const long before = server.resident();
    const auto start = clock_type::now();
    load(run_time());
    const double seconds = std::chrono::duration<double>(clock_type::now() - start).count();
    report(state, per_client, seconds, before, server.resident());
    state.SetIterationTime(seconds);
  }
}

// One page: keys one at a time, each answered by the screen it changes.
class typing_page {
 public:
  explicit typing_page(int port) : http_("127.0.0.1", port) {
    http_.set_read_timeout(30, 0);
    http_.set_tcp_nodelay(true);
    const auto r = http_.Post("/api/pantalla", "", "application/json");
    if (!r || r->status != 201) throw std::runtime_error("no session");
    id_ = json::parse(r->body)["sessio"];
    version_ = screen_after(0);
  }
  // Sends a key; gives false on an error. With `changes`, waits for the
  // screen that follows it.
  bool press(const std::string& key, bool changes) {
    const auto r = http_.Post(("/api/pantalla/" + id_ + "/tecles").c_str(),
                              json{{"tecles", {{{"key", key}}}}}.dump(), "application/json");
    if (!r || r->status != 200) return false;
    if (!changes) return true;
    const uint64_t next = screen_after(version_);
    if (next <= version_) return false;
    version_ = next;
    return true;
  }

 private:
  uint64_t screen_after(uint64_t seen) {
    const auto r =
        http_.Get(("/api/pantalla/" + id_ + "/pantalla?versio=" + std::to_string(seen)).c_str());
    if (!r || r->status != 200) return 0;
    return json::parse(r->body)["versio"];
  }
  httplib::Client http_;
  std::string id_;
  uint64_t version_ = 0;
};

// Up and Enter choose ANALITZAR, the example is typed, its words, its tree,
// the prompt again, Esc the menu: every key changes the screen.
std::vector<std::string> typing_cycle() {
  std::vector<std::string> keys = {"ArrowUp", "Enter"};
  for (const char c : example) keys.emplace_back(1, c);
  keys.insert(keys.end(), {"Enter", "Enter", "Enter", "Escape"});
  return keys;
}

void BM_serve_pages_typing(benchmark::State& state) {
  for (auto _ : state) {
    bench_server server;
    constexpr int pages = 8;
    std::vector<std::unique_ptr<typing_page>> open;
    for (int i = 0; i < pages; ++i) {
      open.push_back(std::make_unique<typing_page>(server.port()));
      open.back()->press("Enter", false);  // Carregar: the lexicon loads
    }
    // One round each first, so that "before" is the sessions at work.
    const std::vector<std::string> cycle = typing_cycle();
    for (auto& page : open)
      for (const std::string& key : cycle) page->press(key, true);
    const long before = server.resident();
    std::vector<latencies> per_page(pages);
    const auto start = clock_type::now();
    const auto end = start + run_time();
    std::vector<std::thread> threads;
    for (int i = 0; i < pages; ++i)
      threads.emplace_back([&, i] {
        for (std::size_t k = 0; clock_type::now() < end; k = (k + 1) % cycle.size()) {
          const auto t0 = clock_type::now();
          if (!open[i]->press(cycle[k], true)) {
            ++per_page[i].errors;
            break;
          }
          per_page[i].micros.push_back(
              std::chrono::duration<double, std::micro>(clock_type::now() - t0).count());
        }
      });
    for (auto& t : threads) t.join();
    const double seconds = std::chrono::duration<double>(clock_type::now() - start).count();
    report(state, per_page, seconds, before, server.resident());
    state.SetIterationTime(seconds);
  }
}

BENCHMARK_CAPTURE(BM_serve_analyse, json, std::string("json"))
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_serve_analyse, svg, std::string("svg"))
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_serve_pages_typing)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
}  // namespace zv

BENCHMARK_MAIN();
