#pragma once
// The session page's WebSocket (GET /api/pantalla/ID/websocket): one
// connection per screen tab, that carries the screens from the server and
// the keys from the page. A browser holds at most six HTTP/1.1 connections
// to a server and a long poll keeps one of them busy all the time; its
// WebSockets are counted apart, so tabs of the program leave the others
// the whole pool.
//
// The server sends text messages: a screen, the same JSON as the long poll
// (screen_json), whenever the session has a newer one; and for each batch
// of keys, once it is typed, {"tecles": N} (with "lot" when the batch was
// numbered). The page sends a batch of keys as a text message, the body
// the keys route takes (keys_of_json), and the next one after its answer.
// A socket that does not read its screens is sent only the newest one when
// it reads again; one that stays silent past two pings, or does not take
// what it is sent within the write bound, is closed. A session that has
// gone closes its sockets with status 4404.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "server/http_engine.h"
#include "server/key_batches.h"
#include "server/web_sessions.h"

namespace zv {

struct screen_socket_limits {
  // Also how often the watch is made again, which calls off a leave that
  // a closing tab announced (tancar?aviat=1) while its page is still there.
  std::chrono::milliseconds ping_every{20'000};
  std::chrono::milliseconds write_time{10'000};  // for what is sent to be taken
  std::size_t max_message = 64 * 1024;           // bytes of a message from the page
  std::size_t waiting_batches = 16;              // batches of keys read ahead, before reading waits
  std::size_t max_unsent = 256 * 1024;           // answers and pongs the client does not read
  // What the system holds of what the client has not read: a few screens,
  // so that one that does not read waits with the newest screen here.
  int send_buffer = 32 * 1024;
  std::size_t per_session = 4;  // sockets; a newer one closes the oldest
};

// The status of a close frame whose session has gone (one of those left
// to applications).
inline constexpr std::uint16_t session_gone_status = 4404;

// What is wrong with a WebSocket handshake, in Catalan, or nullopt when it
// is one (a GET of HTTP/1.1 asking to upgrade to websocket, version 13, with a key).
std::optional<std::string> websocket_handshake_problem(const http_request& request);

class screen_sockets {
 public:
  screen_sockets(session_pool& sessions, key_batches& batches, screen_socket_limits limits)
      : sessions_(sessions), batches_(batches), limits_(limits) {}
  // Upgrades the request (a good handshake, for an open session) to the
  // session's socket, its screens from past version `seen`; on the event
  // thread. False when the engine would not.
  bool open(const http_request& request, http_reply reply, const std::string& id,
            std::uint64_t seen);

 private:
  class socket;
  void remember(const std::string& id, std::uint64_t number, const http_stream& s);
  void forget(const std::string& id, std::uint64_t number);

  session_pool& sessions_;
  key_batches& batches_;
  screen_socket_limits limits_;
  std::mutex mutex_;
  std::uint64_t made_ = 0;
  // Each session's sockets, the oldest first: their numbers and handles.
  std::map<std::string, std::deque<std::pair<std::uint64_t, http_stream>>> by_session_;
};

}  // namespace zv
