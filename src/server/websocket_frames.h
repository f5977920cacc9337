#pragma once
// WebSocket (RFC 6455) as the server speaks it: the handshake's accept
// value, the frames it writes (never masked, never fragmented) and a reader
// of the client's frames that trusts nothing: every client frame must be
// masked, no extension bits, known opcodes only, control frames short and
// whole, fragments in order, text in UTF-8, and no message longer than its
// bound (known from a frame's header, before its payload is read). The
// first fault ends the reading with the status code the close frame must
// carry.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zv {

// Sec-WebSocket-Accept for a client's Sec-WebSocket-Key: the base64 of the
// SHA-1 of the key and the protocol's fixed GUID.
std::string websocket_accept(std::string_view key);
// Whether a Sec-WebSocket-Key is what the protocol asks: 16 bytes in base64.
bool is_websocket_key(std::string_view key);

enum class websocket_opcode : std::uint8_t {
  continuation = 0,
  text = 1,
  binary = 2,
  close = 8,
  ping = 9,
  pong = 10
};

// The close statuses the server sends.
namespace websocket_status {
inline constexpr std::uint16_t normal = 1000;
inline constexpr std::uint16_t going_away = 1001;
inline constexpr std::uint16_t protocol_error = 1002;
inline constexpr std::uint16_t unsupported_data = 1003;
inline constexpr std::uint16_t invalid_data = 1007;  // text that is not UTF-8
inline constexpr std::uint16_t policy = 1008;
inline constexpr std::uint16_t too_big = 1009;
}  // namespace websocket_status

// One whole frame from the server: FIN set, no mask.
std::string websocket_frame(websocket_opcode opcode, std::string_view payload);
// A close frame with its status and reason (cut to what a control frame
// holds, at a character's boundary).
std::string websocket_close_frame(std::uint16_t status, std::string_view reason);

struct websocket_event {
  enum class kind { text, binary, ping, pong, close, fault };
  kind what = kind::text;
  std::string payload;       // a message's, a ping's or a pong's; a close's reason
  std::uint16_t status = 0;  // close: the client's status (0: none); fault: the one to send
};

class websocket_reader {
 public:
  explicit websocket_reader(std::size_t max_message) : max_message_(max_message) {}
  // Takes the bytes as they come and appends what they complete: messages
  // (their fragments joined), control frames, and at the end a close or a
  // fault, after which nothing more is read.
  void feed(std::string_view bytes, std::vector<websocket_event>& out);
  bool done() const { return done_; }

 private:
  void fault(std::uint16_t status, std::string reason, std::vector<websocket_event>& out);
  std::size_t max_message_;
  std::string buffer_;   // an incomplete frame
  std::string message_;  // the fragments of a message so far
  bool in_message_ = false;
  websocket_opcode message_opcode_ = websocket_opcode::text;
  bool done_ = false;
};

}  // namespace zv
