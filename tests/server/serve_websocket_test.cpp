// The session page's WebSocket, against a server in this process and raw
// sockets on 127.0.0.1: the handshake and what it refuses (other pages,
// other names, what is not a WebSocket's), the screens and the keys it
// carries (in order, a batch sent again typed once, over the socket or the
// keys route), the frames it refuses and the status each gets, pings,
// the close handshake, a stop, a socket that does not read and one that
// does not answer. Every wait is bounded; none is a sleep.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "lexicon/frozen_lexicon.h"
#include "server/web_server.h"
#include "support/loopback_socket.h"
#include "support/temp_folder.h"

namespace zv {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using clock_type = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

// The protocol's own example key, and its accept value.
const char* const sample_key = "dGhlIHNhbXBsZSBub25jZQ==";
const char* const sample_accept = "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=";

// A server of the interactive sessions in this process, on a free port.
class screen_server {
 public:
  explicit screen_server(screen_socket_limits sockets = {}) {
    session_settings settings;
    settings.program = ZV_BINARY;
    settings.folder = folder_.path() / "sessions";
    fs::create_directories(settings.folder);
    for (const char* name : {"analisis.len", "analisis.hlp", "analisis.tut"})
      settings.starter_files.emplace_back(fs::path(ZV_SOURCE_DIR) / "data" / name, name);
    settings.max_sessions = 2;
    sessions_ = std::make_unique<session_pool>(settings);
    server_limits limits;
    limits.worker_threads = 8;
    limits.event_threads = 2;
    limits.sockets = sockets;
    server_ = std::make_unique<web_server>(lex_, *sessions_, limits);
    std::string error;
    EXPECT_TRUE(server_->set_access_log("none", error)) << error;
    port_ = server_->bind("127.0.0.1", 0);
    EXPECT_GT(port_, 0);
    listening_ = std::async(std::launch::async, [this] { return server_->listen(); });
  }
  ~screen_server() { stop(); }
  screen_server(const screen_server&) = delete;
  screen_server& operator=(const screen_server&) = delete;

  // As `zorvalen serve` stops: the sessions, then the server (or only the
  // server); true when it ended within the bound.
  bool stop(bool sessions_too = true) {
    if (!listening_.valid()) return true;
    if (sessions_too) sessions_->shut_down();
    server_->stop();
    const bool ended = listening_.wait_for(seconds(15)) == std::future_status::ready;
    EXPECT_TRUE(ended) << "the server did not stop";
    if (ended) listening_.get();
    return ended;
  }
  int port() const { return port_; }
  std::string host() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  zv::testing::temp_folder folder_;
  const frozen_lexicon lex_{lexicon{}};
  std::unique_ptr<session_pool> sessions_;
  std::unique_ptr<web_server> server_;
  int port_ = -1;
  std::future<bool> listening_;
};

struct server_frame {
  int opcode = -1;  // -1: none came; the connection ended or the time was up
  std::string payload;
  std::uint16_t status() const {  // of a close frame
    return payload.size() >= 2
               ? static_cast<std::uint16_t>(static_cast<unsigned char>(payload[0]) << 8 |
                                            static_cast<unsigned char>(payload[1]))
               : 0;
  }
};

// A client's frame, masked unless told.
std::string client_frame(int opcode, std::string_view payload, bool masked = true,
                         bool fin = true) {
  std::string out(1, static_cast<char>((fin ? 0x80 : 0) | opcode));
  const int mask_bit = masked ? 0x80 : 0;
  if (payload.size() < 126) {
    out += static_cast<char>(mask_bit | static_cast<int>(payload.size()));
  } else if (payload.size() <= 0xFFFF) {
    out += static_cast<char>(mask_bit | 126);
    out += static_cast<char>(payload.size() >> 8);
    out += static_cast<char>(payload.size() & 0xFF);
  } else {
    out += static_cast<char>(mask_bit | 127);
    for (int shift = 56; shift >= 0; shift -= 8)
      out += static_cast<char>((static_cast<std::uint64_t>(payload.size()) >> shift) & 0xFF);
  }
  const char mask[4] = {'\x5a', '\x0f', '\x33', '\x71'};
  if (masked) out.append(mask, 4);
  for (std::size_t i = 0; i < payload.size(); ++i)
    out += masked ? static_cast<char>(payload[i] ^ mask[i % 4]) : payload[i];
  return out;
}

// A raw TCP client that speaks HTTP first and WebSocket frames after.
class raw_socket : public zv::testing::loopback_socket {
 public:
  using loopback_socket::loopback_socket;

  // The head of the answer (up to its empty line), or "" when none came.
  std::string answer_head(milliseconds limit = seconds(10)) {
    fill_until([&] { return in_.find("\r\n\r\n") != std::string::npos; }, limit);
    const std::size_t end = in_.find("\r\n\r\n");
    if (end == std::string::npos) return "";
    std::string head = in_.substr(0, end + 4);
    in_.erase(0, end + 4);
    return head;
  }
  // The next frame from the server.
  server_frame next_frame(milliseconds limit = seconds(10)) {
    server_frame f;
    std::size_t size = 0, head = 0;
    const auto whole = [&] {
      if (in_.size() < 2) return false;
      size = static_cast<unsigned char>(in_[1]) & 0x7F;
      head = 2;
      if (size >= 126) {
        const std::size_t digits = size == 126 ? 2 : 8;
        if (in_.size() < 2 + digits) return false;
        size = 0;
        for (std::size_t i = 0; i < digits; ++i)
          size = size << 8 | static_cast<unsigned char>(in_[2 + i]);
        head += digits;
      }
      return in_.size() >= head + size;
    };
    if (!fill_until(whole, limit)) return f;
    f.opcode = static_cast<unsigned char>(in_[0]) & 0x0F;
    f.payload = in_.substr(head, size);
    in_.erase(0, head + size);
    return f;
  }
  // The next frame that is not a screen or an answer to keys.
  server_frame next_control(milliseconds limit = seconds(10)) {
    const auto end = clock_type::now() + limit;
    for (;;) {
      server_frame f = next_frame(std::max(
          milliseconds(0), std::chrono::duration_cast<milliseconds>(end - clock_type::now())));
      if (f.opcode != 1) return f;
    }
  }
  // `size` bytes of what comes next ("" when they do not all come).
  std::string take(std::size_t size, milliseconds limit = seconds(10)) {
    if (!fill_until([&] { return in_.size() >= size; }, limit)) return "";
    std::string out = in_.substr(0, size);
    in_.erase(0, size);
    return out;
  }
  // Whether the server ends the connection (with nothing more than frames).
  bool ended_by_server(milliseconds limit = seconds(10)) {
    fill_until([] { return false; }, limit);
    return closed_;
  }
  // What came and was not taken yet, and what comes within `limit`.
  std::size_t drain(milliseconds limit) {
    fill_until([] { return false; }, limit);
    return in_.size();
  }

 private:
  bool fill_until(const std::function<bool()>& done, milliseconds limit) {
    const auto end = clock_type::now() + limit;
    for (bool first = true; !done(); first = false) {
      if (closed_) return false;
      const auto left = std::chrono::duration_cast<milliseconds>(end - clock_type::now());
      if (left.count() <= 0 && !first) return false;
      if (!receive_some(in_, left)) closed_ = true;
    }
    return true;
  }

  bool closed_ = false;
  std::string in_;
};

struct http_answer {
  int status = 0;  // 0: none came
  std::string head, body;
  bool has(const std::string& header_line) const {
    return head.find("\r\n" + header_line + "\r\n") != std::string::npos;
  }
};

http_answer read_answer(raw_socket& c) {
  http_answer a;
  a.head = c.answer_head();
  if (a.head.rfind("HTTP/1.1 ", 0) != 0) return a;
  a.status = std::atoi(a.head.c_str() + 9);
  const std::size_t at = a.head.find("\r\nContent-Length: ");
  const std::size_t length = at == std::string::npos ? 0 : std::stoul(a.head.substr(at + 18));
  a.body = c.take(length);
  return a;
}

// One plain request on a connection of its own.
http_answer ask(int port, const std::string& request) {
  raw_socket c(port);
  if (!c.connected() || !c.send_all(request)) return {};
  return read_answer(c);
}

std::string request(const std::string& method, const std::string& host, const std::string& path,
                    const std::string& body = "") {
  return method + " " + path + " HTTP/1.1\r\nHost: " + host + "\r\n" +
         (body.empty() ? "" : "Content-Type: application/json\r\n") +
         "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// A browser's handshake, from this server's own page unless told.
std::string handshake(const std::string& host, const std::string& path,
                      const std::string& headers = "") {
  return "GET " + path + " HTTP/1.1\r\nHost: " + host +
         "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + sample_key +
         "\r\nSec-WebSocket-Version: 13\r\n" +
         (headers.empty() ? "Origin: http://" + host + "\r\n" : headers) + "\r\n";
}

std::string open_session(const screen_server& s) {
  const http_answer a = ask(s.port(), request("POST", s.host(), "/api/pantalla"));
  EXPECT_EQ(a.status, 201) << a.head << a.body;
  const json j = json::parse(a.body, nullptr, false);
  return j.is_object() && j["sessio"].is_string() ? j["sessio"].get<std::string>() : "";
}

// The session's screen as the long poll gives it at once.
json screen_now(const screen_server& s, const std::string& id) {
  const http_answer a =
      ask(s.port(), request("GET", s.host(), "/api/pantalla/" + id + "/pantalla?versio=0"));
  EXPECT_EQ(a.status, 200) << a.body;
  return json::parse(a.body, nullptr, false);
}

std::string keys(const std::vector<std::string>& names, const std::string& page = "",
                 std::uint64_t lot = 0) {
  json body = {{"tecles", json::array()}};
  for (const auto& name : names) body["tecles"].push_back({{"key", name}});
  if (!page.empty()) {
    body["pagina"] = page;
    body["lot"] = lot;
  }
  return body.dump();
}

// A socket opened on the session's screen past version `seen`: its first
// screen is taken when it is due.
class screen_socket_client {
 public:
  screen_socket_client(const screen_server& s, const std::string& id, std::uint64_t seen = 0,
                       int receive_buffer = 0)
      : raw(s.port(), receive_buffer) {
    EXPECT_TRUE(raw.connected());
    raw.send_all(
        handshake(s.host(), "/api/pantalla/" + id + "/websocket?versio=" + std::to_string(seen)));
    answer = read_answer(raw);
  }
  bool opened() const { return answer.status == 101; }
  bool send_text(const std::string& text) { return raw.send_all(client_frame(1, text)); }
  // The next screen (skipping the answers to keys), or null.
  json next_screen(milliseconds limit = seconds(20)) {
    if (!screens.empty()) {
      json first = screens.front();
      screens.erase(screens.begin());
      return first;
    }
    const auto end = clock_type::now() + limit;
    while (clock_type::now() < end) {
      const server_frame f =
          raw.next_frame(std::chrono::duration_cast<milliseconds>(end - clock_type::now()));
      if (f.opcode != 1) return nullptr;
      json j = json::parse(f.payload, nullptr, false);
      if (j.is_object() && j.contains("versio")) return j;
      if (j.is_object() && j.contains("tecles")) answers.push_back(j);
    }
    return nullptr;
  }
  // Screens until one holds `done`, or null.
  json screen_until(const std::function<bool(const json&)>& done) {
    for (int i = 0; i < 1000; ++i) {
      json j = next_screen();
      if (j.is_null() || done(j)) return j;
    }
    return nullptr;
  }
  // The next answer to keys (screens between are skipped), or null.
  json next_answer(milliseconds limit = seconds(20)) {
    const auto end = clock_type::now() + limit;
    while (answers.empty() && clock_type::now() < end) {
      const server_frame f =
          raw.next_frame(std::chrono::duration_cast<milliseconds>(end - clock_type::now()));
      if (f.opcode != 1) break;
      json j = json::parse(f.payload, nullptr, false);
      // A screen that comes first waits for next_screen.
      (j.is_object() && j.contains("tecles") ? answers : screens).push_back(j);
    }
    if (answers.empty()) return nullptr;
    json first = answers.front();
    answers.erase(answers.begin());
    return first;
  }

  raw_socket raw;
  http_answer answer;
  std::vector<json> answers, screens;
};

// ------------------------------------------------------------ handshake

TEST(ServeWebSocket, AGoodHandshakeGivesTheScreenAndTheKeysComeBackAsScreens) {
  screen_server s;
  const std::string id = open_session(s);
  const json first = screen_now(s, id);
  ASSERT_TRUE(first.is_object());

  screen_socket_client c(s, id);
  ASSERT_TRUE(c.opened()) << c.answer.head;
  EXPECT_TRUE(c.answer.has("Upgrade: websocket")) << c.answer.head;
  EXPECT_TRUE(c.answer.has("Connection: Upgrade")) << c.answer.head;
  EXPECT_TRUE(c.answer.has(std::string("Sec-WebSocket-Accept: ") + sample_accept)) << c.answer.head;
  // A 101 has no body, and says nothing of its length.
  EXPECT_EQ(c.answer.head.find("Content-Length"), std::string::npos) << c.answer.head;
  // The screen as the long poll gives it, field for field.
  const json shown = c.screen_until([&](const json& j) { return j["versio"] >= first["versio"]; });
  ASSERT_TRUE(shown.is_object());
  if (shown["versio"] == first["versio"]) {
    EXPECT_EQ(shown, first);
  }

  // A key moves the menu's bar: its answer comes once it is typed, and the
  // socket shows the screen that the long poll shows.
  const auto same_rows = [](const json& a) {
    return [a](const json& j) { return j["files"] == a["files"]; };
  };
  ASSERT_TRUE(c.send_text(keys({"ArrowDown"}, "prova", 1)));
  EXPECT_EQ(c.next_answer(), (json{{"tecles", 1}, {"lot", 1}}));
  const json moved = c.screen_until([&](const json& j) { return j["files"] != first["files"]; });
  ASSERT_TRUE(moved.is_object()) << "no screen after the key";
  const json polled = screen_now(s, id);
  const json pushed =
      polled["versio"] == moved["versio"]
          ? moved
          : c.screen_until([&](const json& j) { return j["versio"] >= polled["versio"]; });
  if (pushed.is_object() && pushed["versio"] == polled["versio"]) {
    EXPECT_EQ(pushed, polled);
  }

  // A batch sent again is answered and not typed again, over the socket
  // or over the keys route: each step's screen is the one that its keys,
  // typed once, give.
  ASSERT_TRUE(c.send_text(keys({"ArrowDown"}, "prova", 1)));
  EXPECT_EQ(c.next_answer(), (json{{"tecles", 1}, {"lot", 1}}));
  ASSERT_TRUE(c.send_text(keys({"ArrowUp"}, "prova", 2)));
  EXPECT_EQ(c.next_answer(), (json{{"tecles", 1}, {"lot", 2}}));
  EXPECT_TRUE(c.screen_until(same_rows(first)).is_object()) << "the bar is not back at the top";
  const http_answer again = ask(
      s.port(),
      request("POST", s.host(), "/api/pantalla/" + id + "/tecles", keys({"ArrowUp"}, "prova", 2)));
  EXPECT_EQ(again.status, 200) << again.body;
  EXPECT_EQ(again.body, "{\"tecles\":1}\n");
  ASSERT_TRUE(c.send_text(keys({"ArrowDown"}, "prova", 3)));
  EXPECT_EQ(c.next_answer(), (json{{"tecles", 1}, {"lot", 3}}));
  EXPECT_TRUE(c.screen_until(same_rows(moved)).is_object()) << "the bar is not one down";
  // A batch without a number is typed whatever came before.
  ASSERT_TRUE(c.send_text(keys({"ArrowUp"})));
  EXPECT_EQ(c.next_answer(), (json{{"tecles", 1}}));
  EXPECT_TRUE(c.screen_until(same_rows(first)).is_object());
}

// Two tabs of one session type by turns; a batch of the first sent again
// after the second's is still known as typed. Three moves down, then one
// sent again, then three up: typed once, the bar is back at the top; typed
// twice, it never comes back there.
TEST(ServeWebSocket, ABatchSentAgainAfterAnotherTabsIsTypedOnce) {
  screen_server s;
  const std::string id = open_session(s);
  const json first = screen_now(s, id);
  ASSERT_TRUE(first.is_object());
  screen_socket_client watching(s, id, first["versio"].get<std::uint64_t>());
  ASSERT_TRUE(watching.opened());
  const auto type = [&](const std::vector<std::string>& names, const std::string& page,
                        std::uint64_t lot) {
    const http_answer a = ask(s.port(), request("POST", s.host(), "/api/pantalla/" + id + "/tecles",
                                                keys(names, page, lot)));
    EXPECT_EQ(a.status, 200) << a.body;
  };
  type({"ArrowDown"}, "pestanya1", 1);
  type({"ArrowDown"}, "pestanya2", 1);
  type({"ArrowDown"}, "pestanya2", 2);
  type({"ArrowDown"}, "pestanya1", 1);  // its answer lost: sent again
  type({"ArrowUp", "ArrowUp", "ArrowUp"}, "pestanya2", 3);
  const json back = watching.screen_until([&](const json& j) {
    return j["versio"].get<std::uint64_t>() > first["versio"].get<std::uint64_t>() &&
           j["files"] == first["files"];
  });
  EXPECT_TRUE(back.is_object()) << "the batch sent again was typed again";
}

TEST(ServeWebSocket, WhatIsNotAGoodHandshakeFromItsOwnPageIsRefused) {
  screen_server s;
  const std::string id = open_session(s);
  const std::string path = "/api/pantalla/" + id + "/websocket";
  const std::string host = s.host();
  const std::string origin = "Origin: http://" + host + "\r\n";
  const auto without = [&](const std::string& line) {
    std::string r = handshake(host, path);
    const std::size_t at = r.find(line);
    return at == std::string::npos ? r : r.erase(at, line.size());
  };
  const auto replaced = [&](const std::string& line, const std::string& by) {
    std::string r = handshake(host, path);
    return r.replace(r.find(line), line.size(), by);
  };
  struct refused {
    const char* what;
    std::string request;
    int status;
  };
  const std::vector<refused> cases = {
      // Another site's page (cross-site WebSocket hijacking), or another port's.
      {"another site's page", handshake(host, path, "Origin: http://example.com\r\n"), 403},
      {"another port's page", handshake(host, path, "Origin: http://127.0.0.1:1\r\n"), 403},
      {"a null origin", handshake(host, path, "Origin: null\r\n"), 403},
      {"another name (rebinding)",
       replaced("Host: " + host, "Host: attacker.example:" + std::to_string(s.port())), 421},
      {"no Upgrade", without("Upgrade: websocket\r\n"), 400},
      {"an Upgrade to something else", replaced("Upgrade: websocket", "Upgrade: h2c"), 400},
      {"no Connection: Upgrade", replaced("Connection: Upgrade", "Connection: keep-alive"), 400},
      {"another version", replaced("Sec-WebSocket-Version: 13", "Sec-WebSocket-Version: 8"), 400},
      {"no key", without(std::string("Sec-WebSocket-Key: ") + sample_key + "\r\n"), 400},
      {"a key of 15 bytes",
       replaced(std::string("Sec-WebSocket-Key: ") + sample_key,
                "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ="),
       400},
      {"two keys",
       replaced("Sec-WebSocket-Version: 13",
                std::string("Sec-WebSocket-Key: ") + sample_key + "\r\nSec-WebSocket-Version: 13"),
       400},
      {"HTTP/1.0", replaced("HTTP/1.1", "HTTP/1.0"), 400},
      {"a session that does not exist",
       handshake(host, "/api/pantalla/" + std::string(32, '0') + "/websocket"), 404},
      {"a bad version of the screen", handshake(host, path + "?versio=x"), 400},
      {"a POST",
       replaced("GET ", "POST ")
           .insert(handshake(host, path).find("\r\n\r\n") + 1, "\r\nContent-Length: 0"),
       405},
  };
  for (const refused& c : cases) {
    const http_answer a = ask(s.port(), c.request);
    EXPECT_EQ(a.status, c.status) << c.what << "\n" << a.head << a.body;
    if (std::string(c.what) == "another version") {
      EXPECT_TRUE(a.has("Sec-WebSocket-Version: 13")) << a.head;
    }
  }
  // The good one still opens, from the page or from a client that names none.
  EXPECT_TRUE(screen_socket_client(s, id).opened());
  raw_socket plain(s.port());
  plain.send_all(handshake(host, path, "User-Agent: a program\r\n"));
  EXPECT_EQ(read_answer(plain).status, 101);
  // As some browsers write it: the upgrade among the connection's options,
  // the protocol's name in capitals.
  std::string listed_options = handshake(host, path);
  listed_options.replace(listed_options.find("Upgrade: websocket"), 18, "Upgrade: WebSocket");
  listed_options.replace(listed_options.find("Connection: Upgrade"), 19,
                         "Connection: keep-alive, Upgrade");
  raw_socket listed(s.port());
  listed.send_all(listed_options);
  EXPECT_EQ(read_answer(listed).status, 101);
}

// ------------------------------------------------------------ frames

TEST(ServeWebSocket, ABadFrameClosesTheSocketWithItsStatus) {
  screen_server s;
  const std::string id = open_session(s);
  struct bad {
    const char* what;
    std::string bytes;
    std::uint16_t status;
  };
  const std::vector<bad> cases = {
      {"an unmasked frame", client_frame(1, keys({"a"}), false), 1002},
      {"an unknown opcode", client_frame(3, ""), 1002},
      {"an extension bit", client_frame(0x41, "x"), 1002},
      {"a fragmented ping", client_frame(9, "", true, false), 1002},
      // Only its header: the bound is known before its payload comes.
      {"a message of 1 MB", client_frame(2, std::string(1 << 20, 'x')).substr(0, 14), 1009},
      {"a binary message", client_frame(2, keys({"a"})), 1003},
      {"a text that is not UTF-8", client_frame(1, "{\"tecles\":\"\xff\"}"), 1007},
      {"keys that are not the keys route's", client_frame(1, "{\"tecla\":[]}"), 1008},
      {"a close with status 1006", client_frame(8, std::string("\x03\xee", 2)), 1002},
  };
  for (const bad& c : cases) {
    screen_socket_client w(s, id);
    ASSERT_TRUE(w.opened()) << c.what << ": " << w.answer.head;
    ASSERT_TRUE(w.next_screen().is_object()) << c.what;
    w.raw.send_all(c.bytes);
    const server_frame f = w.raw.next_control();
    EXPECT_EQ(f.opcode, 8) << c.what;
    EXPECT_EQ(f.status(), c.status) << c.what << ": " << f.payload;
    EXPECT_TRUE(w.raw.ended_by_server()) << c.what;
  }
}

TEST(ServeWebSocket, PingsArePongedAndACloseIsEchoedBeforeTheServerCloses) {
  screen_server s;
  const std::string id = open_session(s);
  screen_socket_client w(s, id);
  ASSERT_TRUE(w.opened());
  ASSERT_TRUE(w.raw.send_all(client_frame(9, "hola")));
  const server_frame pong = w.raw.next_control();
  EXPECT_EQ(pong.opcode, 10);
  EXPECT_EQ(pong.payload, "hola");
  ASSERT_TRUE(w.raw.send_all(client_frame(8, std::string("\x0f\xa0", 2) + "adéu")));  // 4000
  const server_frame echoed = w.raw.next_control();
  EXPECT_EQ(echoed.opcode, 8);
  EXPECT_EQ(echoed.status(), 4000);
  EXPECT_TRUE(w.raw.ended_by_server());
}

// ------------------------------------------------------------ clients that do not behave

TEST(ServeWebSocket, ASocketThatDoesNotReadIsSentOnlyTheNewestScreenWhenItReads) {
  screen_server s;
  const std::string id = open_session(s);
  const json first = screen_now(s, id);
  // A window of a few kilobytes, and nothing read while 300 keys make
  // their screens.
  screen_socket_client slow(s, id, first["versio"].get<std::uint64_t>(), 4096);
  ASSERT_TRUE(slow.opened());
  constexpr int presses = 300;
  for (int i = 0; i < presses; ++i)
    ASSERT_TRUE(slow.send_text(keys({i % 2 == 0 ? "ArrowDown" : "ArrowUp"}, "lenta", i + 1)));
  // The screen once they are all typed: after an even number of moves the
  // bar is back at the top, and the program shows a screen for each key.
  const auto final_screen = [&](const json& j) {
    return j["files"] == first["files"] &&
           j["versio"].get<std::uint64_t>() >= first["versio"].get<std::uint64_t>() + presses;
  };
  screen_socket_client other(s, id);
  ASSERT_TRUE(other.opened());
  const json last = other.screen_until(final_screen);
  ASSERT_TRUE(last.is_object()) << "the keys were not all typed";
  // Others are served meanwhile.
  EXPECT_EQ(ask(s.port(), request("GET", s.host(), "/api/health")).status, 200);
  const std::uint64_t made =
      last["versio"].get<std::uint64_t>() - first["versio"].get<std::uint64_t>();

  // Now it reads: the few screens that the buffers held, the answers to
  // its keys, and then the newest screen.
  int screens = 0, answers = 0;
  json newest;
  while (answers < presses || newest.is_null() || !final_screen(newest)) {
    const server_frame f = slow.raw.next_frame(seconds(20));
    if (f.opcode == 9) continue;
    ASSERT_EQ(f.opcode, 1) << "after " << screens << " screens and " << answers << " answers";
    const json j = json::parse(f.payload, nullptr, false);
    if (j.contains("tecles")) {
      ++answers;
    } else {
      ++screens;
      newest = j;
    }
  }
  std::cout << "[figures] a socket that did not read while " << made << " screens were made got "
            << screens << " of them when it read\n";
  EXPECT_EQ(newest, last);
  EXPECT_LT(screens, static_cast<int>(made) / 4);
}

TEST(ServeWebSocket, ASilentSocketIsClosedAndOneThatAnswersPingsStays) {
  screen_socket_limits quick;
  quick.ping_every = milliseconds(100);
  screen_server s(quick);
  const std::string id = open_session(s);
  screen_socket_client silent(s, id), answering(s, id);
  ASSERT_TRUE(silent.opened());
  ASSERT_TRUE(answering.opened());
  // The one that answers its pings is still open after ten of them...
  for (int pings = 0; pings < 10;) {
    const server_frame f = answering.raw.next_control();
    ASSERT_EQ(f.opcode, 9) << "after " << pings << " pings: " << f.payload;
    ASSERT_TRUE(answering.raw.send_all(client_frame(10, f.payload)));
    ++pings;
  }
  // ...while the silent one was told it had gone quiet, and closed.
  server_frame f;
  do f = silent.raw.next_control();
  while (f.opcode == 9);
  EXPECT_EQ(f.opcode, 8);
  EXPECT_EQ(f.status(), 1001) << f.payload;
  EXPECT_TRUE(silent.raw.ended_by_server());
}

TEST(ServeWebSocket, ASessionKeepsAFewSocketsAndAStopClosesThemWithAGoodbye) {
  screen_server s;
  const std::string id = open_session(s);
  std::vector<std::unique_ptr<screen_socket_client>> tabs;
  for (int i = 0; i < 5; ++i) {
    tabs.push_back(std::make_unique<screen_socket_client>(s, id));
    ASSERT_TRUE(tabs.back()->opened());
    ASSERT_TRUE(tabs.back()->next_screen().is_object());
  }
  // The fifth closed the first.
  const server_frame replaced = tabs.front()->raw.next_control();
  EXPECT_EQ(replaced.opcode, 8);
  EXPECT_EQ(replaced.status(), 1008) << replaced.payload;
  // The server's stop says so (as a stop of `zorvalen serve` ends the
  // sessions first, and their sockets are told that with 4404).
  EXPECT_TRUE(s.stop(false));
  for (std::size_t i = 1; i < tabs.size(); ++i) {
    const server_frame bye = tabs[i]->raw.next_control();
    EXPECT_EQ(bye.opcode, 8) << i;
    EXPECT_EQ(bye.status(), 1001) << i << ": " << bye.payload;
    EXPECT_TRUE(tabs[i]->raw.ended_by_server()) << i;
  }
}

}  // namespace
}  // namespace zv
