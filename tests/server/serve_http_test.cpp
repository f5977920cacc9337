// `zorvalen serve` against clients that do not behave: raw sockets on
// 127.0.0.1 send what no browser sends (compressed and unframed bodies,
// endless headers, requests a byte at a time, a pile of idle connections,
// pipelined requests, other origins and names), and the server must answer
// at once, keep its memory, go on answering everyone else, and stop when
// told. The figures each case measures are printed as "[figures]" lines.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "server/web_server.h"
#include "support/loopback_socket.h"
#include "support/served_program.h"
#include "support/temp_folder.h"

namespace zv {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using clock_type = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;
using zv::testing::eventually;

// ------------------------------------------------------------ the helpers

// A server on the shipped data, in a folder of its own.
class server_process {
 public:
  explicit server_process(std::vector<std::string> extra = {}) {
    for (const char* name : {"analisis.len", "analisis.hlp", "analisis.tut"})
      fs::copy_file(fs::path(ZV_SOURCE_DIR) / "data" / name, folder_.path() / name,
                    fs::copy_options::overwrite_existing);
    std::vector<std::string> args = {"--lexicon", "analisis.len", "--folder",
                                     (folder_.path() / "sessions").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    program_ = std::make_unique<zv::testing::served_program>(ZV_BINARY, folder_.path(), args);
  }
  ~server_process() {
    EXPECT_EQ(program_->stop(), std::optional<int>(0));
    const std::string log = program_->log();
    EXPECT_EQ(log.find("Sanitizer"), std::string::npos) << log;
    EXPECT_EQ(log.find("runtime error"), std::string::npos) << log;
  }
  server_process(const server_process&) = delete;
  server_process& operator=(const server_process&) = delete;

  int port() const { return program_->port(); }
  std::string host() const { return "127.0.0.1:" + std::to_string(port()); }
  zv::testing::served_program& program() { return *program_; }
  fs::path path() const { return folder_.path(); }

 private:
  zv::testing::temp_folder folder_;
  std::unique_ptr<zv::testing::served_program> program_;
};

// Kilobytes of a process's memory: resident now, and its peak.
struct memory {
  long resident_kb = 0, peak_kb = 0;
};
memory memory_of(pid_t pid) {
  memory m;
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) m.resident_kb = std::atol(line.c_str() + 6);
    if (line.rfind("VmHWM:", 0) == 0) m.peak_kb = std::atol(line.c_str() + 6);
  }
  return m;
}

// One answer as it came over the wire.
struct raw_answer {
  int status = 0;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
  std::string header(const std::string& name) const {
    const auto found = headers.find(name);
    return found == headers.end() ? "" : found->second;
  }
};

// The whole answers at the start of `bytes` (their bodies by Content-Length).
std::vector<raw_answer> answers_in(const std::string& bytes) {
  std::vector<raw_answer> out;
  std::size_t at = 0;
  while (true) {
    const std::size_t end = bytes.find("\r\n\r\n", at);
    if (end == std::string::npos) break;
    raw_answer a;
    std::istringstream head(bytes.substr(at, end - at));
    std::string line;
    std::getline(head, line);
    if (line.rfind("HTTP/1.1 ", 0) != 0) break;
    a.status = std::atoi(line.c_str() + 9);
    while (std::getline(head, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const std::size_t colon = line.find(':');
      if (colon == std::string::npos) continue;
      std::string name = line.substr(0, colon);
      std::transform(name.begin(), name.end(), name.begin(), ::tolower);
      a.headers[name] = line.substr(std::min(line.size(), colon + 2));
    }
    const std::size_t length =
        std::stoul(a.header("content-length").empty() ? "0" : a.header("content-length"));
    if (bytes.size() < end + 4 + length) break;
    a.body = bytes.substr(end + 4, length);
    at = end + 4 + length;
    out.push_back(std::move(a));
  }
  return out;
}

// A TCP connection to the server that keeps what it received.
class raw_client : public zv::testing::loopback_socket {
 public:
  using loopback_socket::loopback_socket;

  // Reads until `done` holds for what came, the server closes, or `limit`.
  const std::string& read_until(const std::function<bool(const std::string&)>& done,
                                milliseconds limit) {
    const auto end = clock_type::now() + limit;
    // What has come already is read even when the time is up.
    for (bool first = true; !done(received_) && !closed_; first = false) {
      const auto left = std::chrono::duration_cast<milliseconds>(end - clock_type::now());
      if (left.count() <= 0 && !first) break;
      if (!receive_some(received_, left)) closed_ = true;
    }
    return received_;
  }
  std::vector<raw_answer> answers(std::size_t count, milliseconds limit = seconds(10)) {
    read_until([&](const std::string& r) { return answers_in(r).size() >= count; }, limit);
    return answers_in(received_);
  }
  bool closed_by_server(milliseconds limit = seconds(10)) {
    read_until([](const std::string&) { return false; }, limit);
    return closed_;
  }
  const std::string& received() const { return received_; }

 private:
  bool closed_ = false;
  std::string received_;
};

// The answer to one request on a connection of its own (status 0: none
// within `limit`).
raw_answer ask(int port, const std::string& request, milliseconds limit = seconds(10)) {
  raw_client c(port);
  if (!c.connected() || !c.send_all(request)) return {};
  const auto got = c.answers(1, limit);
  return got.empty() ? raw_answer{} : got.front();
}

std::string get(const std::string& host, const std::string& path,
                const std::string& extra_headers = "") {
  return "GET " + path + " HTTP/1.1\r\nHost: " + host + "\r\n" + extra_headers +
         "Connection: close\r\n\r\n";
}

std::string post(const std::string& host, const std::string& path, const std::string& body,
                 const std::string& extra_headers = "Content-Type: application/json\r\n") {
  return "POST " + path + " HTTP/1.1\r\nHost: " + host + "\r\n" + extra_headers +
         "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

std::string error_of(const raw_answer& a) {
  const json j = json::parse(a.body, nullptr, false);
  return j.is_object() && j["error"].is_string() ? j["error"].get<std::string>() : "";
}

// /api/health on a new connection: the microseconds to its answer, or
// nullopt when it did not come within `limit`.
std::optional<long> health_probe(int port, milliseconds limit) {
  const auto start = clock_type::now();
  const raw_answer a = ask(port, get("127.0.0.1:" + std::to_string(port), "/api/health"), limit);
  if (a.status != 200) return std::nullopt;
  return std::chrono::duration_cast<std::chrono::microseconds>(clock_type::now() - start).count();
}

// Probes /api/health every 25 ms for `length` (at most `count` times):
// all must be answered; their latencies are reported.
void expect_health_answers_throughout(int port, const std::string& what, milliseconds length,
                                      int count = 400) {
  std::vector<long> micros;
  const auto end = clock_type::now() + length;
  for (int i = 0; i < count && clock_type::now() < end; ++i) {
    if (i > 0) poll(nullptr, 0, 25);  // the probes' pace, spread over the attack
    const auto latency = health_probe(port, seconds(5));
    ASSERT_TRUE(latency.has_value()) << what << ": probe " << i << " got no answer within 5 s";
    micros.push_back(*latency);
  }
  ASSERT_FALSE(micros.empty());
  std::sort(micros.begin(), micros.end());
  std::cout << "[figures] /api/health under " << what << ": " << micros.size() << " probes, median "
            << micros[micros.size() / 2] << " us, max " << micros.back() << " us\n";
}

std::string session_of(server_process& s) {
  const raw_answer a = ask(s.port(), post(s.host(), "/api/pantalla", ""));
  EXPECT_EQ(a.status, 201) << a.body;
  const json j = json::parse(a.body, nullptr, false);
  return j.is_object() && j["sessio"].is_string() ? j["sessio"].get<std::string>() : "";
}

// ----------------------------------------------------- bodies and headers

// {"frase":"aaaa..."} of `inflated` bytes, gzip-compressed.
std::string gzip_sentence(std::size_t inflated) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY), Z_OK);
  std::string out;
  const auto feed = [&](const std::string& in, int flush) {
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    do {
      char chunk[65536];
      z.next_out = reinterpret_cast<Bytef*>(chunk);
      z.avail_out = sizeof chunk;
      deflate(&z, flush);
      out.append(chunk, sizeof chunk - z.avail_out);
    } while (z.avail_out == 0);
  };
  feed("{\"frase\":\"", Z_NO_FLUSH);
  const std::string block(1 << 20, 'a');
  for (std::size_t done = 0; done < inflated; done += block.size()) feed(block, Z_NO_FLUSH);
  feed("\"}", Z_FINISH);
  deflateEnd(&z);
  return out;
}

TEST(ServeHttp, ACompressedBodyIsRefusedWithoutBeingInflated) {
  server_process s;
  const std::string body = gzip_sentence(60u << 20);
  ASSERT_LT(body.size(), 64u * 1024);
  const memory before = memory_of(s.program().pid());
  const raw_answer a = ask(s.port(),
                           post(s.host(), "/api/analyse", body,
                                "Content-Type: application/json\r\n"
                                "Content-Encoding: gzip\r\n"),
                           seconds(30));
  const memory after = memory_of(s.program().pid());
  EXPECT_EQ(a.status, 415) << a.body;
  EXPECT_NE(error_of(a).find("Content-Encoding"), std::string::npos) << a.body;
  std::cout << "[figures] a " << body.size() / 1024 << " KB gzip body of 60 MB: resident "
            << before.resident_kb << " kB before, " << after.resident_kb << " kB after, peak "
            << after.peak_kb << " kB\n";
  EXPECT_LT(after.peak_kb - before.peak_kb, 64 * 1024);
  // "identity" is no compression at all.
  const raw_answer plain =
      ask(s.port(), post(s.host(), "/api/analyse", R"({"frase": "avi"})",
                         "Content-Type: application/json\r\nContent-Encoding: identity\r\n"));
  EXPECT_EQ(plain.status, 200) << plain.body;
}

// The route that takes large bodies (a page's lexicon file, up to 1 MB)
// holds each whole in memory: sixteen are read at once, in all the event
// threads, and one more is refused before its body; a body given up frees
// its place.
TEST(ServeHttp, LargeBodiesReadAtOnceAreBounded) {
  server_process s;
  constexpr std::size_t length = 500'000;
  const std::string head =
      "POST /api/pantalla/lexic HTTP/1.1\r\nHost: " + s.host() +
      "\r\nContent-Type: application/octet-stream\r\nContent-Length: " + std::to_string(length) +
      "\r\n\r\nsust(\"gat\")\n";
  std::vector<std::unique_ptr<raw_client>> clients;
  for (int n = 0; n < 17; ++n) {
    clients.push_back(std::make_unique<raw_client>(s.port()));
    ASSERT_TRUE(clients.back()->connected());
    ASSERT_TRUE(clients.back()->send_all(head));
  }
  // Whichever came last to be counted is the one refused.
  const auto answered_ones = [&] {
    std::vector<int> ones;
    for (std::size_t n = 0; n < clients.size(); ++n)
      if (!clients[n]->answers(1, milliseconds(10)).empty()) ones.push_back(static_cast<int>(n));
    return ones;
  };
  std::vector<int> refused;
  EXPECT_TRUE(eventually([&] { return !(refused = answered_ones()).empty(); }));
  refused = answered_ones();
  for (const int n : refused) {
    const raw_answer a = clients[static_cast<std::size_t>(n)]->answers(1)[0];
    EXPECT_EQ(a.status, 503) << a.body;
    EXPECT_NE(error_of(a).find("massa cossos grans alhora"), std::string::npos) << a.body;
  }
  ASSERT_EQ(refused.size(), 1u);
  // One of those being read is given up: a new one is read whole.
  clients[refused[0] == 0 ? 1 : 0].reset();
  std::string line;
  for (int w = 0; line.size() + 16 <= length; ++w) line += "sust(\"w" + std::to_string(w) + "\")\n";
  line.resize(length, '\n');
  const bool answered = eventually([&] {
    raw_client next(s.port());
    if (!next.send_all(head.substr(0, head.find("\r\n\r\n") + 4)) || !next.send_all(line))
      return false;
    const std::vector<raw_answer> a = next.answers(1, seconds(10));
    return !a.empty() && a[0].status != 503;
  });
  EXPECT_TRUE(answered);
}

TEST(ServeHttp, TenMillionHeadersGetA431AndTheConnectionEndsEarly) {
  server_process s;
  const memory before = memory_of(s.program().pid());
  raw_client c(s.port());
  ASSERT_TRUE(c.connected());
  constexpr long headers = 10'000'000;
  const std::string line = "X-Header: abc\r\n";
  std::atomic<long> sent{0};
  std::thread writer([&] {
    std::string block = "GET /api/health HTTP/1.1\r\nHost: " + s.host() + "\r\n";
    for (int i = 0; i < 70'000; ++i) block += line;  // about 1 MB a write
    for (long n = 0; n < headers; n += 70'000) {
      if (!c.send_all(block)) return;
      sent += 70'000;
      block = std::string();
      for (int i = 0; i < 70'000; ++i) block += line;
    }
  });
  const auto got = c.answers(1, seconds(30));
  const bool closed = c.closed_by_server(seconds(30));
  writer.join();
  const memory after = memory_of(s.program().pid());
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].status, 431);
  EXPECT_TRUE(closed);
  EXPECT_LT(sent.load(), headers) << "the server read every header";
  std::cout << "[figures] 10 M headers: " << sent.load() << " sent before the server closed; "
            << "resident " << before.resident_kb << " kB before, " << after.resident_kb
            << " kB after, peak " << after.peak_kb << " kB\n";
  EXPECT_LT(after.peak_kb - before.peak_kb, 64 * 1024);
  EXPECT_EQ(ask(s.port(), get(s.host(), "/api/health")).status, 200);
}

// Heads that frame their body wrongly, or not at all, are answered as soon
// as they have come, while the client keeps the connection open.
TEST(ServeHttp, BadlyFramedRequestsAreAnsweredAtOnce) {
  server_process s;
  const std::string json_type = "Content-Type: application/json\r\n";
  struct framing_case {
    const char* what;
    std::string head;
    int status;
  };
  const std::string h = "Host: " + s.host() + "\r\n";
  const framing_case cases[] = {
      {"a POST without Content-Length", "POST /api/analyse HTTP/1.1\r\n" + h + json_type + "\r\n",
       411},
      {"Content-Length: -5",
       "POST /api/analyse HTTP/1.1\r\n" + h + json_type + "Content-Length: -5\r\n\r\n", 400},
      {"a Content-Length of 20 digits",
       "POST /api/analyse HTTP/1.1\r\n" + h + json_type +
           "Content-Length: 99999999999999999999\r\n\r\n",
       413},
      {"two different Content-Length",
       "POST /api/analyse HTTP/1.1\r\n" + h + json_type +
           "Content-Length: 5\r\nContent-Length: 6\r\n\r\n",
       400},
      // Only a lexicon file may be larger than 64 KB, and not beyond 1 MB;
      // the bound comes before the name and the path are looked at.
      {"a body over 64 KB for another route",
       "POST /api/pantalla HTTP/1.1\r\n" + h + "Content-Length: 65537\r\n\r\n", 413},
      {"a body over 64 KB for no route, for another server",
       "POST /res HTTP/1.1\r\nHost: example.com\r\nContent-Length: 65537\r\n\r\n", 413},
      {"a lexicon file over 1 MB",
       "POST /api/pantalla/lexic HTTP/1.1\r\n" + h + "Content-Length: 1048577\r\n\r\n", 413},
      {"a chunked body",
       "POST /api/analyse HTTP/1.1\r\n" + h + json_type + "Transfer-Encoding: chunked\r\n\r\n",
       411},
      {"HTTP/1.1 without Host", "GET /api/health HTTP/1.1\r\n\r\n", 400},
      {"two Host headers", "GET /api/health HTTP/1.1\r\n" + h + h + "\r\n", 400},
      {"a header folded onto the line before",
       "GET /api/health HTTP/1.1\r\n" + h + "X-A: b\r\n c\r\n\r\n", 400},
      {"HTTP/2.0 in the request line", "GET /api/health HTTP/2.0\r\n" + h + "\r\n", 505},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    raw_client client(s.port());
    ASSERT_TRUE(client.connected());
    ASSERT_TRUE(client.send_all(c.head));
    // Well within the 10 s that a slow client would be given.
    const auto got = client.answers(1, seconds(5));
    ASSERT_EQ(got.size(), 1u) << "no answer while the connection stays open";
    EXPECT_EQ(got[0].status, c.status) << got[0].body;
    EXPECT_FALSE(error_of(got[0]).empty()) << got[0].body;
  }
  // The same request with its length is served, an HTTP/1.0 one without Host too.
  EXPECT_EQ(ask(s.port(), post(s.host(), "/api/analyse", R"({"frase": "avi"})")).status, 200);
  EXPECT_EQ(ask(s.port(), "GET /api/health HTTP/1.0\r\n\r\n").status, 200);
}

TEST(ServeHttp, PipelinedRequestsGetTheirAnswersInOrder) {
  server_process s;
  raw_client c(s.port());
  ASSERT_TRUE(c.connected());
  const std::string h = "Host: " + s.host() + "\r\n";
  ASSERT_TRUE(c.send_all("GET /api/health HTTP/1.1\r\n" + h + "\r\n" +
                         "GET /api/analyse?frase=avi&format=brackets HTTP/1.1\r\n" + h + "\r\n" +
                         "GET /no/such/thing HTTP/1.1\r\n" + h + "Connection: close\r\n\r\n"));
  const auto got = c.answers(3);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].status, 200);
  EXPECT_NE(got[0].body.find("\"status\":\"ok\""), std::string::npos);
  EXPECT_EQ(got[1].status, 200);
  EXPECT_NE(got[1].body.find("avi"), std::string::npos);
  EXPECT_EQ(got[2].status, 404);
  EXPECT_TRUE(c.closed_by_server());
  // Kept alive, a second request on the same connection after the first's
  // answer; a HEAD's answer has the length of the body it leaves out.
  raw_client again(s.port());
  ASSERT_TRUE(again.send_all("GET /api/health HTTP/1.1\r\n" + h + "\r\n"));
  const auto first = again.answers(1);
  ASSERT_EQ(first.size(), 1u);
  ASSERT_TRUE(again.send_all("HEAD /api/health HTTP/1.1\r\n" + h + "Connection: close\r\n\r\n"));
  ASSERT_TRUE(again.closed_by_server());
  const std::string head =
      again.received().substr(again.received().find("\r\n\r\n") + 4 + first[0].body.size());
  EXPECT_EQ(head.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << head;
  EXPECT_EQ(head.substr(head.size() - 4), "\r\n\r\n") << head;
  EXPECT_NE(head.find("Content-Length: " + std::to_string(first[0].body.size())), std::string::npos)
      << head;
}

// An analysis asked for again gets the bytes of its first answer (it may
// come from the answers kept), whichever way it was asked, with only what
// the connection decides told apart; another sentence between them gets
// its own.
TEST(ServeHttp, AnAnalysisAskedAgainGetsTheSameBytes) {
  server_process s;
  const std::string h = "Host: " + s.host() + "\r\n";
  const std::string query = "frase=el%20meu%20avi%20agafa&format=json";
  const std::string body = R"({"frase": "el meu avi agafa", "format": "json"})";
  const std::string get_it = "GET /api/analyse?" + query + " HTTP/1.1\r\n" + h + "\r\n";
  const std::string post_it =
      "POST /api/analyse HTTP/1.1\r\n" + h +
      "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
      "\r\n\r\n" + body;
  const std::string other = "GET /api/analyse?frase=avi&format=json HTTP/1.1\r\n" + h + "\r\n";
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    raw_client c(s.port());
    ASSERT_TRUE(c.connected());
    ASSERT_TRUE(c.send_all(get_it + get_it + other + post_it + post_it + "HEAD /api/analyse?" +
                           query + " HTTP/1.1\r\n" + h + "\r\n" + "GET /api/analyse?" + query +
                           " HTTP/1.0\r\n" + h + "\r\n"));
    ASSERT_TRUE(c.closed_by_server());
    const std::vector<raw_answer> got = answers_in(c.received());
    ASSERT_EQ(got.size(), 6u) << c.received();  // the HEAD's head is read as part of the next
    const std::string& all = c.received();
    const std::size_t head_end = all.find("\r\n\r\n") + 4;
    const std::string head = all.substr(0, head_end);
    const std::string first = head + got[0].body;
    EXPECT_EQ(got[0].status, 200);
    EXPECT_NE(got[0].body.find("\"agafa\""), std::string::npos) << got[0].body;
    EXPECT_NE(got[2].body.find("\"avi\""), std::string::npos) << got[2].body;
    EXPECT_EQ(got[2].body.find("agafa"), std::string::npos) << got[2].body;
    const std::size_t other_at = 2 * first.size();
    const std::size_t other_body_at = all.find("\r\n\r\n", other_at) + 4;
    const std::string other_answer =
        all.substr(other_at, other_body_at - other_at + got[2].body.size());
    // HTTP/1.0 asked nothing of the connection: it is closed after.
    std::string closing = head;
    closing.insert(closing.size() - 2, "Connection: close\r\n");
    EXPECT_EQ(all, first + first + other_answer + first + first + head + closing + got[0].body);
  }
}

// A POST's answer is kept by its body; a request with that body and a
// query that is refused on its own is refused still, on the connection
// (and so the engine) whose cache holds the answer.
TEST(ServeHttp, AKeptAnswerDoesNotPassARequestThatIsRefusedOnItsOwn) {
  server_process s;
  const std::string h = "Host: " + s.host() + "\r\n";
  const std::string body = R"({"frase": "el meu avi agafa", "format": "json"})";
  const auto post_to = [&](const std::string& path) {
    return "POST " + path + " HTTP/1.1\r\n" + h +
           "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
  };
  const std::string bad_name = post_to("/api/analyse?%FF=1");
  raw_client c(s.port());
  ASSERT_TRUE(c.connected());
  ASSERT_TRUE(c.send_all(bad_name + post_to("/api/analyse") + bad_name +
                         "GET /api/health HTTP/1.1\r\n" + h + "Connection: close\r\n\r\n"));
  ASSERT_TRUE(c.closed_by_server());
  const std::vector<raw_answer> got = answers_in(c.received());
  ASSERT_EQ(got.size(), 4u) << c.received();
  EXPECT_EQ(got[0].status, 400) << got[0].body;
  EXPECT_EQ(got[1].status, 200) << got[1].body;
  EXPECT_EQ(got[2].status, 400) << "the kept answer was given: " << got[2].body;
  EXPECT_EQ(got[2].body, got[0].body);
}

TEST(ServeHttp, MethodsSessionsAndParametersGetTheirOwnStatus) {
  server_process s;
  const std::string h = "Host: " + s.host() + "\r\n";
  const std::string unknown = "/api/pantalla/0123456789abcdef0123456789abcdef";
  struct status_case {
    const char* what;
    std::string request;
    int status;
    std::string allow;  // the Allow header a 405 carries
  };
  const status_case cases[] = {
      {"TRACE", "TRACE /api/health HTTP/1.1\r\n" + h + "\r\n", 405, "GET"},
      {"CONNECT", "CONNECT 127.0.0.1:22 HTTP/1.1\r\n" + h + "\r\n", 405, "DELETE, GET, POST"},
      {"an unknown method", "BREW /api/health HTTP/1.1\r\n" + h + "\r\n", 501, ""},
      {"closing an unknown session", "DELETE " + unknown + " HTTP/1.1\r\n" + h + "\r\n", 404, ""},
      {"closing an unknown session from its page", post(s.host(), unknown + "/tancar", "", ""), 404,
       ""},
      {"invalid UTF-8 in a parameter's name", get(s.host(), "/api/analyse?frase=avi&%C3%28=1"), 400,
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const raw_answer a = ask(s.port(), c.request);
    EXPECT_EQ(a.status, c.status) << a.body;
    EXPECT_FALSE(error_of(a).empty()) << a.body;
    EXPECT_EQ(a.header("allow"), c.allow);
  }
  // A form-encoded body (curl -d without a type) is told to be JSON, not too large.
  const std::string form = R"({"frase": ")" + std::string(9000, 'a') + R"("})";
  const raw_answer a = ask(s.port(), post(s.host(), "/api/analyse", form,
                                          "Content-Type: application/x-www-form-urlencoded\r\n"));
  EXPECT_EQ(a.status, 415) << a.body;
  EXPECT_NE(error_of(a).find("application/json"), std::string::npos) << a.body;
  EXPECT_EQ(error_of(a).find("64 KB"), std::string::npos) << a.body;
}

TEST(ServeHttp, AServerWithoutSessionsSaysSo) {
  server_process s({"--sessions", "0"});
  const raw_answer a = ask(s.port(), post(s.host(), "/api/pantalla", ""));
  EXPECT_EQ(a.status, 503);
  EXPECT_EQ(error_of(a), "Aquest servidor no obre sessions de pantalla.");
}

// ----------------------------------------------------- origins and names

TEST(ServeHttp, OnlyItsOwnPagesAndNamesDriveTheServer) {
  server_process s;
  const std::string port = std::to_string(s.port());
  const std::string mine = "Origin: http://127.0.0.1:" + port + "\r\n";
  const std::string json_type = "Content-Type: application/json\r\n";
  struct origin_case {
    const char* what;
    std::string request;
    int status;
  };
  const origin_case cases[] = {
      {"a session opened from another port's page",
       post(s.host(), "/api/pantalla", "", "Origin: http://127.0.0.1:1\r\n"), 403},
      {"a session opened from another site",
       post(s.host(), "/api/pantalla", "", "Origin: http://evil.example\r\n"), 403},
      {"a session opened from a page of no origin",
       post(s.host(), "/api/pantalla", "", "Origin: null\r\n"), 403},
      {"an analysis posted from another page",
       post(s.host(), "/api/analyse", R"({"frase": "avi"})",
            json_type + "Origin: http://127.0.0.1:1\r\n"),
       403},
      {"an analysis posted as text/plain",
       post(s.host(), "/api/analyse", R"({"frase": "avi"})", "Content-Type: text/plain\r\n"), 415},
      {"an analysis posted without a type",
       post(s.host(), "/api/analyse", R"({"frase": "avi"})", ""), 415},
      {"another name (DNS rebinding)", get("evil.example:" + port, "/api/health"), 421},
      {"the right name on another port", get("127.0.0.1:1", "/api/health"), 421},
      {"the page under another name", get("evil.example:" + port, "/pantalla"), 421},
      {"its own page's analysis",
       post(s.host(), "/api/analyse", R"({"frase": "avi"})", json_type + mine), 200},
      {"a JSON type with its charset",
       post(s.host(), "/api/analyse", R"({"frase": "avi"})",
            "Content-Type: application/json; charset=utf-8\r\n"),
       200},
      {"localhost", get("localhost:" + port, "/api/health"), 200},
      {"its name without a port", get("127.0.0.1", "/api/health"), 200},
      {"LocalHost", get("LocalHost:" + port, "/api/health"), 200},
      {"[::1]", get("[::1]:" + port, "/api/health"), 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const raw_answer a = ask(s.port(), c.request);
    EXPECT_EQ(a.status, c.status) << a.body;
  }
  // No foreign page opened a session; the server's own page does.
  const raw_answer health = ask(s.port(), get(s.host(), "/api/health"));
  EXPECT_EQ(json::parse(health.body)["sessions"], 0);
  const raw_answer opened = ask(s.port(), post(s.host(), "/api/pantalla", "", mine));
  ASSERT_EQ(opened.status, 201) << opened.body;
  const std::string id = json::parse(opened.body)["sessio"];
  // With a known id, keys from another page or as text/plain are refused.
  const std::string keys = R"({"tecles": [{"key": "Enter"}]})";
  const std::string path = "/api/pantalla/" + id + "/tecles";
  EXPECT_EQ(ask(s.port(), post(s.host(), path, keys, json_type + "Origin: http://127.0.0.1:1\r\n"))
                .status,
            403);
  EXPECT_EQ(ask(s.port(), post(s.host(), path, keys, "Content-Type: text/plain\r\n")).status, 415);
  EXPECT_EQ(ask(s.port(), post(s.host(), path, keys, json_type + mine)).status, 200);
}

TEST(ServeHttp, EveryAnswerCarriesTheBrowsersSafetyHeaders) {
  server_process s;
  struct header_case {
    std::string path;
    std::string type;
  };
  const header_case cases[] = {
      {"/", "text/html; charset=utf-8"},
      {"/pantalla", "text/html; charset=utf-8"},
      {"/api/health", "application/json; charset=utf-8"},
      {"/api/analyse?frase=el%20meu%20avi&format=svg", "image/svg+xml; charset=utf-8"},
      {"/api/analyse?frase=el%20meu%20avi&format=json", "application/json; charset=utf-8"},
      {"/no/such/thing", "application/json; charset=utf-8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const raw_answer a = ask(s.port(), get(s.host(), c.path));
    EXPECT_EQ(a.header("content-type"), c.type);
    EXPECT_EQ(a.header("x-content-type-options"), "nosniff");
    EXPECT_EQ(a.header("referrer-policy"), "no-referrer");
    EXPECT_EQ(a.header("x-frame-options"), "DENY");
    const std::string policy = a.header("content-security-policy");
    EXPECT_NE(policy.find("frame-ancestors 'none'"), std::string::npos) << policy;
    EXPECT_NE(policy.find("default-src 'none'"), std::string::npos) << policy;
    EXPECT_EQ(policy.find("unsafe-inline"), std::string::npos) << policy;
    if (c.type.rfind("text/html", 0) == 0) {
      // The pages' own code runs by its hashes, and nothing from elsewhere.
      EXPECT_NE(policy.find("script-src 'sha256-"), std::string::npos) << policy;
      EXPECT_NE(policy.find("style-src 'sha256-"), std::string::npos) << policy;
      EXPECT_NE(policy.find("connect-src 'self'"), std::string::npos) << policy;
      EXPECT_EQ(a.header("cache-control"), "no-cache");
    }
  }
}

// ------------------------------------------------------------ the log

TEST(ServeHttp, TheAccessLogCannotBeForged) {
  server_process s;
  const std::string fake = "2026-12-26T00:00:00.000Z GET /api/health 200 42us";
  const std::string h = "Host: " + s.host() + "\r\n";
  EXPECT_EQ(ask(s.port(), get(s.host(),
                              "/api/x%0a2026-12-26T00:00:00.000Z%20GET%20/api/"
                              "health%20200%2042us"))
                .status,
            404);
  EXPECT_EQ(ask(s.port(), get(s.host(), "/api/health%00FAKE")).status, 404);
  EXPECT_EQ(ask(s.port(), "GET /caf\xe9\xff HTTP/1.1\r\n" + h + "Connection: close\r\n\r\n").status,
            404);
  const std::regex line(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z (\S+) (\S+) (\d{3}) (\d+)us)");
  std::vector<std::string> paths;
  ASSERT_TRUE(eventually([&] {
    paths.clear();
    std::istringstream log(s.program().log());
    for (std::string l; std::getline(log, l);) {
      std::smatch m;
      EXPECT_TRUE(std::regex_match(l, m, line)) << "a line of no request: " << l;
      if (std::regex_match(l, m, line)) paths.push_back(m[2]);
    }
    return paths.size() >= 3;
  }));
  EXPECT_EQ(s.program().log().find(fake), std::string::npos) << s.program().log();
  EXPECT_EQ(paths, (std::vector<std::string>{
                       "/api/x%0a2026-12-26T00:00:00.000Z%20GET%20/api/health%20200%2042us",
                       "/api/health%00FAKE", "/caf\\xE9\\xFF"}));
}

TEST(ServeHttp, TheAccessLogGoesToAFileOrNowhere) {
  {
    server_process s({"--log", "none"});
    EXPECT_EQ(ask(s.port(), get(s.host(), "/api/health")).status, 200);
    EXPECT_EQ(ask(s.port(), get(s.host(), "/no/such/thing")).status, 404);
    // The answers have been written, and their lines would have been before them.
    EXPECT_EQ(s.program().log().find("/api/health"), std::string::npos) << s.program().log();
  }
  {
    zv::testing::temp_folder where;
    const fs::path file = where.path() / "access.log";
    server_process s({"--log", file.string()});
    EXPECT_EQ(ask(s.port(), get(s.host(), "/api/health")).status, 200);
    EXPECT_TRUE(eventually([&] {
      std::ifstream in(file);
      std::stringstream text;
      text << in.rdbuf();
      return text.str().find(" GET /api/health 200 ") != std::string::npos;
    }));
    EXPECT_EQ(s.program().log().find("/api/health"), std::string::npos) << s.program().log();
  }
  {
    // A log that cannot be opened is an error at the start, not a server without one.
    zv::testing::temp_folder folder;
    EXPECT_THROW(zv::testing::served_program(ZV_BINARY, folder.path(),
                                             {"--log", "/nonexistent/folder/access.log"}),
                 std::runtime_error);
  }
}

// ------------------------------------------ slow, idle and waiting clients

// Connections that each send part of a request, then a header line every
// `every`, until the end: the "slowloris" client.
class trickling_clients {
 public:
  trickling_clients(int port, int count, const std::string& first, milliseconds every,
                    std::string line = "X-Slow: 1\r\n")
      : line_(std::move(line)) {
    for (int i = 0; i < count; ++i) {
      clients_.push_back(std::make_unique<raw_client>(port));
      clients_.back()->send_all(first);
    }
    if (every.count() > 0)
      thread_ = std::thread([this, every] {
        std::unique_lock lock(mutex_);
        while (!over_) {
          if (wake_.wait_for(lock, every, [&] { return over_; })) break;
          for (auto& c : clients_) c->send_all(line_);
        }
      });
  }
  ~trickling_clients() {
    {
      std::lock_guard lock(mutex_);
      over_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }
  std::vector<std::unique_ptr<raw_client>>& clients() { return clients_; }

 private:
  std::string line_;
  std::vector<std::unique_ptr<raw_client>> clients_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool over_ = false;
  std::thread thread_;
};

struct crowd_case {
  const char* name;
  int connections;
  bool trickle;     // a header line every 3 s; else idle after connecting
  bool long_polls;  // each asks for a screen newer than any
};

void PrintTo(const crowd_case& c, std::ostream* out) { *out << c.name; }

class ServeCrowd : public ::testing::TestWithParam<crowd_case> {};

TEST_P(ServeCrowd, HealthIsAnsweredWhileTheyHoldTheirConnections) {
  const crowd_case& c = GetParam();
  server_process s;
  std::string first = "GET /api/health HTTP/1.1\r\nHost: " + s.host() + "\r\n";
  if (c.long_polls) {
    const std::string id = session_of(s);
    ASSERT_FALSE(id.empty());
    first = get(s.host(), "/api/pantalla/" + id + "/pantalla?versio=9999999999999999999");
  } else if (!c.trickle) {
    first = "";
  }
  trickling_clients crowd(s.port(), c.connections, first,
                          c.trickle ? milliseconds(3000) : milliseconds(0));
  expect_health_answers_throughout(s.port(), c.name, milliseconds(4000));
  if (c.long_polls) {
    // A session keeps a few pages waiting; each newer one answered the
    // oldest at once.
    std::vector<bool> got(crowd.clients().size());
    int answered = 0;
    const auto end = clock_type::now() + seconds(10);
    while (answered < c.connections - 4 && clock_type::now() < end)
      for (std::size_t i = 0; i < got.size(); ++i)
        if (!got[i] && !crowd.clients()[i]->answers(1, milliseconds(1)).empty()) {
          got[i] = true;
          ++answered;
        }
    EXPECT_GE(answered, c.connections - 4);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Attacks, ServeCrowd,
    ::testing::Values(crowd_case{"64 trickling connections", 64, true, false},
                      crowd_case{"500 trickling connections", 500, true, false},
                      crowd_case{"500 idle connections", 500, false, false},
                      crowd_case{"70 long polls of one session", 70, false, true}),
    [](const auto& p) {
      std::string name = p.param.name;
      std::replace(name.begin(), name.end(), ' ', '_');
      return name;
    });

TEST(ServeHttp, ATricklingClientIsToldItsRequestTookTooLong) {
  server_process s;
  raw_client c(s.port());
  ASSERT_TRUE(c.send_all("GET /api/health HTTP/1.1\r\nHost: " + s.host() + "\r\n"));
  // A line now and then does not extend the head's time: it ends at 10 s.
  std::atomic<bool> over{false};
  std::thread trickle([&] {
    for (int i = 0; i < 40 && !over; ++i) {
      pollfd none{-1, 0, 0};
      poll(&none, 0, 500);  // the attack's own pace
      if (!c.send_all("X-Slow: 1\r\n")) break;
    }
  });
  const auto got = c.answers(1, seconds(30));
  over = true;
  trickle.join();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].status, 408);
}

// ------------------------------------------------------------ stopping

TEST(ServeHttp, AStopEndsTheServerWhateverItsClientsDo) {
  server_process s;
  const std::string id = session_of(s);
  trickling_clients trickling(s.port(), 4, "GET /api/health HTTP/1.1\r\nHost: " + s.host() + "\r\n",
                              milliseconds(1000));
  trickling_clients idle(s.port(), 4, "", milliseconds(0));
  trickling_clients waiting(
      s.port(), 2, get(s.host(), "/api/pantalla/" + id + "/pantalla?versio=9999999999999999999"),
      milliseconds(0));
  // A client that asks for a large answer and never reads it.
  raw_client stuck(s.port());
  std::string many;
  for (int i = 0; i < 50; ++i)
    many +=
        "GET /api/analyse?frase=el%20meu%20avi%20agafa%20el%20seu%20abric&format=svg "
        "HTTP/1.1\r\nHost: " +
        s.host() + "\r\n\r\n";
  stuck.send_all(many);
  ASSERT_EQ(ask(s.port(), get(s.host(), "/api/health")).status, 200);
  const auto start = clock_type::now();
  s.program().signal(SIGTERM);
  const auto status = s.program().wait_exit(seconds(15));
  const auto took = std::chrono::duration_cast<milliseconds>(clock_type::now() - start).count();
  std::cout << "[figures] a stop under trickling, idle, waiting and unread clients took " << took
            << " ms\n";
  EXPECT_EQ(status, std::optional<int>(0));
}

// The stop thread of `zorvalen serve` may call stop() before listen() has
// begun, or while it begins: it holds either way.
TEST(ServeHttp, AStopBeforeOrAsListeningBeginsHolds) {
  zv::testing::temp_folder folder;
  session_settings settings;
  settings.program = ZV_BINARY;
  settings.folder = folder.path() / "sessions";
  session_pool sessions(settings);
  const frozen_lexicon lex{lexicon{}};
  server_limits limits;
  limits.worker_threads = 2;
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    web_server server(lex, sessions, limits);
    ASSERT_GT(server.bind("127.0.0.1", 0), 0);
    std::future<bool> listening;
    if (round % 2 == 0) {
      server.stop();
      listening = std::async(std::launch::async, [&] { return server.listen(); });
    } else {
      listening = std::async(std::launch::async, [&] { return server.listen(); });
      server.stop();
    }
    if (listening.wait_for(seconds(10)) != std::future_status::ready) {
      ADD_FAILURE() << "listen() went on after stop()";
      // A stop while it listens ends it, so that the test can end.
      server.stop();
      listening.wait();
      break;
    }
  }
}

}  // namespace
}  // namespace zv
