/*
 * Turns the bytes a WebSocket client sends into events, and builds the frames and the handshake
 * answer that go back to it. A reader keeps unconsumed bytes in buffer_, takes whole frames off
 * its front, and gathers the fragments of a message in message_ until the final one arrives. A
 * fault or a close frame sets done_, and from then on feed() ignores its input. Nothing is sent
 * from here: pings, closes and faults come out as events for the caller to act on.
 */
#include "server/websocket_frames.h"

#include <openssl/evp.h>

#include "base/utf8_check.h"

namespace zv {
namespace {

constexpr std::string_view handshake_guid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
// What a control frame's payload holds at most.
constexpr std::size_t control_payload = 125;

// Both answers are needed: bytes that are valid so far may still stop in the middle of a
// character.
bool is_utf8_text(std::string_view text) {
  utf8_check check;
  check.feed(text);
  return check.still_valid() && check.complete();
}

// The statuses a client may send (the protocol's own and those for
// applications); 1005, 1006 and 1015 only stand for "none" inside programs.
bool is_sendable_status(std::uint16_t status) {
  // The gaps also refuse 1004 and 1016 to 2999.
  return (status >= 1000 && status <= 1003) || (status >= 1007 && status <= 1014) ||
         (status >= 3000 && status <= 4999);
}

bool is_control(websocket_opcode opcode) { return static_cast<std::uint8_t>(opcode) >= 8; }

}  // namespace

// The key is hashed as the text that came, not decoded from base64 first. Empty when the digest
// fails.
std::string websocket_accept(std::string_view key) {
  std::string text(key);
  text += handshake_guid;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha1(), nullptr) != 1) return {};
  // Four characters for every three bytes, and the terminating zero.
  unsigned char encoded[4 * ((EVP_MAX_MD_SIZE + 2) / 3) + 1];
  // The count returned leaves out the terminating zero: a 20-byte SHA-1 digest gives 28
  // characters.
  const int written = EVP_EncodeBlock(encoded, digest, static_cast<int>(length));
  return std::string(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(written));
}

bool is_websocket_key(std::string_view key) {
  // 16 bytes: 22 digits of base64 and "==", the last digit with its four
  // low bits clear.
  static constexpr std::string_view digits =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // The size is tested first because substr(22) throws on a shorter string.
  if (key.size() != 24 || key.substr(22) != "==") return false;
  for (std::size_t i = 0; i < 22; ++i) {
    const std::size_t value = digits.find(key[i]);
    if (value == std::string_view::npos) return false;
    // 22 digits carry 132 bits and the key has 128, so the last digit can only be A, Q, g or w (0,
    // 16, 32, 48).
    if (i == 21 && (value & 0xF) != 0) return false;
  }
  return true;
}

// Each call makes one whole message: the final bit is always set, and no mask is written, as this
// is the server's side.
std::string websocket_frame(websocket_opcode opcode, std::string_view payload) {
  std::string out;
  out.reserve(payload.size() + 10);
  out += static_cast<char>(0x80 | static_cast<std::uint8_t>(opcode));
  const std::uint64_t size = payload.size();
  // 126 and 127 in the length byte announce a longer form, so a payload of 126 bytes already needs
  // two more. 300 goes out as 126, 0x01, 0x2C.
  if (size < 126) {
    out += static_cast<char>(size);
  } else if (size <= 0xFFFF) {
    out += static_cast<char>(126);
    for (int shift = 8; shift >= 0; shift -= 8) out += static_cast<char>((size >> shift) & 0xFF);
  } else {
    out += static_cast<char>(127);
    for (int shift = 56; shift >= 0; shift -= 8) out += static_cast<char>((size >> shift) & 0xFF);
  }
  out += payload;
  return out;
}

std::string websocket_close_frame(std::uint16_t status, std::string_view reason) {
  std::string payload;
  payload += static_cast<char>(status >> 8);
  payload += static_cast<char>(status & 0xFF);
  // The status takes two of the 125 bytes, leaving 123. If a two-byte character starts at byte
  // 122, reason[123] is its continuation byte, so keep drops to 122 and the character is left out
  // whole.
  std::size_t keep = std::min(reason.size(), control_payload - 2);
  // Not inside a character: back to the start of the one that is cut.
  if (keep < reason.size())
    while (keep > 0 && (static_cast<unsigned char>(reason[keep]) & 0xC0) == 0x80) --keep;
  payload += reason.substr(0, keep);
  return websocket_frame(websocket_opcode::close, payload);
}

// Callers in feed() must return straight after this: it empties the buffer that their views point
// into.
void websocket_reader::fault(std::uint16_t status, std::string reason,
                             std::vector<websocket_event>& out) {
  out.push_back({websocket_event::kind::fault, std::move(reason), status});
  done_ = true;
  buffer_.clear();
  message_.clear();
}

void websocket_reader::feed(std::string_view bytes, std::vector<websocket_event>& out) {
  using kind = websocket_event::kind;
  if (done_) return;
  buffer_ += bytes;
  // Bytes are only counted here and erased after the loop, so the views into buffer_ hold while a
  // frame is read.
  std::size_t at = 0;
  while (!done_) {
    const std::string_view rest = std::string_view(buffer_).substr(at);
    // Each break on missing bytes leaves `at` at the frame's start, so the next call parses its
    // header again from there.
    if (rest.size() < 2) break;
    const auto first = static_cast<std::uint8_t>(rest[0]);
    const auto second = static_cast<std::uint8_t>(rest[1]);
    const bool fin = (first & 0x80) != 0;
    const auto opcode = static_cast<websocket_opcode>(first & 0x0F);
    if ((first & 0x70) != 0)
      return fault(websocket_status::protocol_error, "extensió no pactada", out);
    switch (opcode) {
      case websocket_opcode::continuation:
      case websocket_opcode::text:
      case websocket_opcode::binary:
      case websocket_opcode::close:
      case websocket_opcode::ping:
      case websocket_opcode::pong:
        break;
      default:
        return fault(websocket_status::protocol_error, "tipus de trama desconegut", out);
    }
    if ((second & 0x80) == 0)
      return fault(websocket_status::protocol_error, "trama del client sense màscara", out);
    std::uint64_t size = second & 0x7F;
    std::size_t head = 2;
    if (size == 126 || size == 127) {
      const std::size_t digits = size == 126 ? 2 : 8;
      if (rest.size() < head + digits) break;
      size = 0;
      for (std::size_t i = 0; i < digits; ++i)
        size = size << 8 | static_cast<std::uint8_t>(rest[head + i]);
      head += digits;
      if (size >> 63 != 0)
        return fault(websocket_status::protocol_error, "llargada impossible", out);
    }
    // Control frames may come between the fragments of a message; they leave message_ and
    // in_message_ alone.
    if (is_control(opcode) && (!fin || size > control_payload))
      return fault(websocket_status::protocol_error, "trama de control massa llarga o partida",
                   out);
    // The limit is on the whole message, not on each frame. Testing size alone first keeps the sum
    // from wrapping round.
    if (!is_control(opcode)) {
      if (opcode == websocket_opcode::continuation && !in_message_)
        return fault(websocket_status::protocol_error, "continuació sense missatge", out);
      if (opcode != websocket_opcode::continuation && in_message_)
        return fault(websocket_status::protocol_error, "missatge nou dins d'un altre", out);
      // Known before the payload comes: it is never held.
      if (size > max_message_ || message_.size() + size > max_message_)
        return fault(websocket_status::too_big,
                     "missatge de més de " + std::to_string(max_message_ >> 10) + " KB", out);
    }
    head += 4;  // the mask
    if (rest.size() < head + size) break;
    std::string payload(rest.substr(head, static_cast<std::size_t>(size)));
    const std::string_view mask = rest.substr(head - 4, 4);
    for (std::size_t i = 0; i < payload.size(); ++i) payload[i] ^= mask[i % 4];
    at += head + static_cast<std::size_t>(size);

    if (opcode == websocket_opcode::ping) {
      out.push_back({kind::ping, std::move(payload), 0});
    } else if (opcode == websocket_opcode::pong) {
      out.push_back({kind::pong, std::move(payload), 0});
    } else if (opcode == websocket_opcode::close) {
      if (payload.size() == 1)
        return fault(websocket_status::protocol_error, "trama de tancament d'un octet", out);
      // Stays 0 when the close frame has no payload.
      std::uint16_t status = 0;
      if (payload.size() >= 2) {
        status = static_cast<std::uint16_t>(static_cast<std::uint8_t>(payload[0]) << 8 |
                                            static_cast<std::uint8_t>(payload[1]));
        if (!is_sendable_status(status))
          return fault(websocket_status::protocol_error, "codi de tancament no vàlid", out);
        if (!is_utf8_text(std::string_view(payload).substr(2)))
          return fault(websocket_status::invalid_data, "motiu de tancament no UTF-8", out);
      }
      out.push_back({kind::close, payload.size() >= 2 ? payload.substr(2) : "", status});
      done_ = true;
    } else {
      // A continuation keeps the opcode of the message's first frame, which decides between text
      // and binary at the end.
      if (opcode != websocket_opcode::continuation) {
        in_message_ = true;
        message_opcode_ = opcode;
      }
      message_ += payload;
      if (fin) {
        in_message_ = false;
        // Checked only once whole, since a fragment may end inside a character.
        if (message_opcode_ == websocket_opcode::text && !is_utf8_text(message_))
          return fault(websocket_status::invalid_data, "text que no és UTF-8", out);
        out.push_back({message_opcode_ == websocket_opcode::text ? kind::text : kind::binary,
                       std::move(message_), 0});
        // A moved-from string has no guaranteed contents, and the next message is appended to this
        // one.
        message_.clear();
      }
    }
  }
  // What remains is the start of an unfinished frame, kept for the next call; after a close it is
  // dropped.
  buffer_.erase(0, at);
  if (done_) buffer_.clear();
}

}  // namespace zv
