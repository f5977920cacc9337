#include "server/screen_socket.h"

#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

#include "server/http_request.h"
#include "server/web_screen.h"
#include "server/websocket_frames.h"

namespace zv {
namespace {

using clock_type = std::chrono::steady_clock;

std::string text_frame(std::string_view text) {
  return websocket_frame(websocket_opcode::text, text);
}

}  // namespace

std::optional<std::string> websocket_handshake_problem(const http_request& request) {
  if (request.method != "GET" || request.minor_version != 1)
    return "un WebSocket comença amb un GET d'HTTP/1.1";
  if (!list_has_token(request.header("upgrade").value_or(""), "websocket") ||
      !list_has_token(request.header("connection").value_or(""), "upgrade"))
    return "aquest camí és d'un WebSocket (cal Upgrade: websocket)";
  if (request.header("sec-websocket-version").value_or("") != "13")
    return "només WebSocket de la versió 13";
  if (request.header_count("sec-websocket-key") != 1 ||
      !is_websocket_key(*request.header("sec-websocket-key")))
    return "cal una Sec-WebSocket-Key de 16 octets en base64";
  if (request.content_length > 0) return "un WebSocket no comença amb cos";
  return std::nullopt;
}

// One tab's socket. Everything here runs on its connection's event thread;
// the keys are typed on a worker, one batch at a time, so that they keep
// their order and never hold the event thread.
class screen_sockets::socket final : public http_stream_handler {
 public:
  socket(screen_sockets& hub, std::string id, std::uint64_t number, std::uint64_t seen)
      : hub_(hub),
        id_(std::move(id)),
        number_(number),
        seen_(seen),
        reader_(hub.limits_.max_message) {}

  void opened(http_stream& s) override {
    const auto now = clock_type::now();
    last_heard_ = writing_since_ = now;
    next_ping_ = now + hub_.limits_.ping_every;
    s.set_deadline(next_ping_);
    s.limit_send_buffer(hub_.limits_.send_buffer);
    hub_.remember(id_, number_, s);
    watch(s);
  }

  void received(http_stream& s, std::string_view bytes) override {
    last_heard_ = clock_type::now();
    std::vector<websocket_event> events;
    reader_.feed(bytes, events);
    for (websocket_event& e : events) {
      switch (e.what) {
        case websocket_event::kind::text:
          take_keys(s, e.payload);
          break;
        case websocket_event::kind::binary:
          return close_with(s, websocket_status::unsupported_data, "només missatges de text");
        case websocket_event::kind::ping:
          put(s, websocket_frame(websocket_opcode::pong, e.payload));
          break;
        case websocket_event::kind::pong:
          break;
        case websocket_event::kind::close:
          // Its status is echoed; then the server closes the connection.
          put(s, e.status == 0 ? websocket_frame(websocket_opcode::close, "")
                               : websocket_close_frame(e.status, ""));
          return s.close_after_writing();
        case websocket_event::kind::fault:
          return close_with(s, e.status, e.payload);
      }
    }
  }

  void drained(http_stream& s) override {
    writing_since_ = clock_type::now();
    send_screen(s);
  }

  void deadline(http_stream& s) override {
    const auto now = clock_type::now();
    if (s.unsent() > 0 && now - writing_since_ > hub_.limits_.write_time) return s.close();
    if (retry_typing_) {
      retry_typing_ = false;
      type_next(s);
    }
    if (now >= next_ping_) {
      // Two pings unanswered: the client has gone without a word.
      if (now - last_heard_ > 2 * hub_.limits_.ping_every)
        return close_with(s, websocket_status::going_away, "el client no respon");
      put(s, websocket_frame(websocket_opcode::ping, ""));
      next_ping_ = now + hub_.limits_.ping_every;
      // The watch is made again, which calls off a leave announced by a
      // page that is still there.
      if (token_ != 0) {
        const auto view = hub_.sessions_.stop_watching(id_, token_);
        token_ = 0;
        if (!view) return gone(s);
        offer(s, *view);
        if (!view->ended) watch(s);
      }
    }
    s.set_deadline(std::min(next_ping_, retry_typing_ ? now + std::chrono::milliseconds(100)
                                                      : clock_type::time_point::max()));
  }

  std::string farewell() override {
    return websocket_close_frame(websocket_status::going_away, "el servidor s'atura");
  }

  void closed() override {
    if (token_ != 0) hub_.sessions_.stop_watching(id_, token_);
    token_ = 0;
    hub_.forget(id_, number_);
  }

 private:
  // Watches for a screen newer than the last one offered, until one is
  // not there yet (or the session has ended).
  void watch(http_stream& s) {
    while (s.is_open()) {
      const std::uint64_t number = ++watches_;
      const auto w = hub_.sessions_.watch(id_, seen_, [this, s, number](const session_view& view) {
        s.post([this, view, number](http_stream& t) { screen_came(t, view, number); });
      });
      if (!w.found) return gone(s);
      if (!w.now) {
        token_ = w.token;
        return;
      }
      const std::uint64_t before = seen_;
      offer(s, *w.now);
      if (w.now->ended || w.now->version <= before) return;
    }
  }

  // A watch that the ping's renewal stopped after it had called back is
  // not the one that token_ names now: its screen was offered then.
  void screen_came(http_stream& s, const session_view& view, std::uint64_t number) {
    if (number != watches_) return;
    token_ = 0;
    offer(s, view);
    if (!view.ended) watch(s);
  }

  // The newest screen waits for the socket to take what it was sent before.
  void offer(http_stream& s, const session_view& view) {
    if (view.version <= seen_ && !(view.ended && !ended_)) return;
    seen_ = std::max(seen_, view.version);
    ended_ = ended_ || view.ended;
    newest_ = view;
    send_screen(s);
  }

  void send_screen(http_stream& s) {
    if (!newest_ || s.unsent() > 0) return;
    put(s, text_frame(screen_json(*newest_)));
    const bool last = newest_->ended;
    newest_.reset();
    if (last) close_with(s, websocket_status::normal, "el programa s'ha acabat");
  }

  void take_keys(http_stream& s, const std::string& message) {
    keys_request keys = keys_of_json(message);
    if (!keys.error.empty()) return close_with(s, websocket_status::policy, keys.error);
    waiting_.push_back(std::move(keys));
    if (waiting_.size() >= hub_.limits_.waiting_batches) s.pause_reading(true);
    type_next(s);
  }

  void type_next(http_stream& s) {
    if (typing_ || waiting_.empty() || !s.is_open()) return;
    typing_ = true;
    session_pool& sessions = hub_.sessions_;
    key_batches& batches = hub_.batches_;
    const bool queued = s.submit([this, &sessions, &batches, id = id_, keys = waiting_.front(), s] {
      const key_batches::outcome done = batches.deliver(sessions, id, keys);
      // Posted work runs only while the connection, and so this socket, is there.
      s.post([this, done, count = keys.keys, lot = keys.lot](http_stream& t) {
        typed(t, done, count, lot);
      });
    });
    if (!queued) {
      // The workers are full: tried again shortly.
      typing_ = false;
      retry_typing_ = true;
      s.set_deadline(std::min(next_ping_, clock_type::now() + std::chrono::milliseconds(100)));
    }
  }

  void typed(http_stream& s, key_batches::outcome done, int count, std::uint64_t lot) {
    typing_ = false;
    if (!waiting_.empty()) waiting_.pop_front();
    if (waiting_.size() < hub_.limits_.waiting_batches) s.pause_reading(false);
    if (done == key_batches::outcome::gone) return gone(s);
    nlohmann::json answer = {{"tecles", count}};
    if (lot != 0) answer["lot"] = lot;
    put(s, text_frame(answer.dump()));
    type_next(s);
  }

  void gone(http_stream& s) {
    close_with(s, session_gone_status, "Aquesta sessió ja no existeix.");
  }

  void close_with(http_stream& s, std::uint16_t status, std::string_view reason) {
    put(s, websocket_close_frame(status, reason));
    s.close_after_writing();
  }

  // What the client does not read is bounded: past the bound it is cut off.
  void put(http_stream& s, const std::string& bytes) {
    if (s.unsent() == 0) writing_since_ = clock_type::now();
    if (s.unsent() + bytes.size() > hub_.limits_.max_unsent) return s.close();
    s.write(bytes);
  }

  screen_sockets& hub_;
  const std::string id_;
  const std::uint64_t number_;
  std::uint64_t seen_;
  bool ended_ = false;
  std::uint64_t token_ = 0;
  std::uint64_t watches_ = 0;           // made; the last one is token_'s
  std::optional<session_view> newest_;  // offered and not yet sent
  websocket_reader reader_;
  std::deque<keys_request> waiting_;  // the first one is being typed when typing_
  bool typing_ = false, retry_typing_ = false;
  clock_type::time_point last_heard_, writing_since_, next_ping_;
};

bool screen_sockets::open(const http_request& request, http_reply reply, const std::string& id,
                          std::uint64_t seen) {
  std::uint64_t number = 0;
  {
    std::lock_guard lock(mutex_);
    number = ++made_;
  }
  auto handler = std::make_shared<socket>(*this, id, number, seen);
  const std::string accept = websocket_accept(*request.header("sec-websocket-key"));
  if (accept.empty()) return false;
  // The handshake's answer; no extension and no subprotocol is taken.
  return reply.upgrade(
      {{"Upgrade", "websocket"}, {"Connection", "Upgrade"}, {"Sec-WebSocket-Accept", accept}},
      handler);
}

// A session keeps a few sockets (a tab and its duplicates); a newer one
// closes the oldest, which then goes back to the long poll.
void screen_sockets::remember(const std::string& id, std::uint64_t number, const http_stream& s) {
  std::optional<http_stream> oldest;
  {
    std::lock_guard lock(mutex_);
    auto& mine = by_session_[id];
    mine.emplace_back(number, s);
    if (mine.size() > limits_.per_session) {
      oldest = mine.front().second;
      mine.pop_front();
    }
  }
  if (oldest)
    oldest->post([](http_stream& old) {
      old.write(websocket_close_frame(websocket_status::policy,
                                      "massa connexions d'aquesta sessió; s'ha obert una altra"));
      old.close_after_writing();
    });
}

void screen_sockets::forget(const std::string& id, std::uint64_t number) {
  std::lock_guard lock(mutex_);
  const auto found = by_session_.find(id);
  if (found == by_session_.end()) return;
  std::erase_if(found->second, [&](const auto& entry) { return entry.first == number; });
  if (found->second.empty()) by_session_.erase(found);
}

}  // namespace zv
