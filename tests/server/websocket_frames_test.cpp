// The WebSocket frames as the server reads and writes them: the handshake's
// accept value, the frames it writes, and a reader that takes the client's
// frames whole or a byte at a time and ends at the first fault with the
// status the protocol asks for.
#include "server/websocket_frames.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zv {
namespace {

using kind = websocket_event::kind;

// A client's frame: masked unless told, with the first byte given whole
// (FIN, the extension bits and the opcode).
std::string client_frame(std::uint8_t first, std::string_view payload, bool masked = true,
                         std::uint64_t told_size = UINT64_MAX) {
  // UINT64_MAX stands for "tell the payload's real size". Any other value goes into the header as
  // it is, whatever the payload holds, so a test can announce 2^30 bytes and send none.
  const std::uint64_t size = told_size == UINT64_MAX ? payload.size() : told_size;
  std::string out(1, static_cast<char>(first));
  const char mask_bit = masked ? '\x80' : '\0';
  // The size picks one of three forms. Up to 125 it sits beside the mask bit; up to 65535 that
  // place holds 126 and two bytes follow, high byte first; beyond that it holds 127 and eight
  // bytes follow. A size of 300 gives 126, 0x01, 0x2C.
  if (size < 126) {
    out += static_cast<char>(mask_bit | static_cast<char>(size));
  } else if (size <= 0xFFFF) {
    out += static_cast<char>(mask_bit | 126);
    out += static_cast<char>(size >> 8);
    out += static_cast<char>(size & 0xFF);
  } else {
    out += static_cast<char>(mask_bit | 127);
    for (int shift = 56; shift >= 0; shift -= 8) out += static_cast<char>((size >> shift) & 0xFF);
  }
  const char mask[4] = {'\x12', '\x34', '\x56', '\x78'};
  // The key is written even for an empty payload, since the mask bit has already promised its four
  // bytes. Payload byte i is XORed with key byte i % 4, so a leading 'h' (0x68) goes out as 0x7A.
  if (masked) out.append(mask, 4);
  for (std::size_t i = 0; i < payload.size(); ++i)
    out += masked ? static_cast<char>(payload[i] ^ mask[i % 4]) : payload[i];
  return out;
}

std::string text(std::string_view payload) { return client_frame(0x81, payload); }

std::string close_payload(std::uint16_t status, std::string_view reason = "") {
  std::string p;
  p += static_cast<char>(status >> 8);
  p += static_cast<char>(status & 0xFF);
  return p + std::string(reason);
}

// What the reader makes of the bytes, as "kind:payload:status" words.
std::vector<std::string> read_all(const std::string& bytes, bool byte_by_byte,
                                  std::size_t max_message = 1024) {
  websocket_reader reader(max_message);
  std::vector<websocket_event> events;
  // Byte by byte, each view covers a loop variable that is gone after the call, so the reader has
  // to keep an unfinished frame itself for both ways to give the same events.
  if (byte_by_byte)
    for (const char c : bytes) reader.feed(std::string_view(&c, 1), events);
  else
    reader.feed(bytes, events);
  // Indexed by the number of the event's kind, so the names must stand in the order of the
  // enumeration's values.
  static const char* const names[] = {"text", "binary", "ping", "pong", "close", "fault"};
  std::vector<std::string> out;
  // A fault shows no payload, and a status of 0 is left out: a close without status gives
  // "close:", one with 1000 and no reason "close::1000", a fault "fault:1002".
  for (const auto& e : events)
    out.push_back(std::string(names[static_cast<int>(e.what)]) +
                  (e.what == kind::fault ? "" : ":" + e.payload) +
                  (e.status != 0 ? ":" + std::to_string(e.status) : ""));
  return out;
}

TEST(WebSocketHandshake, TheAcceptValueIsTheProtocolsOwn) {
  // The example of the protocol's own text.
  EXPECT_EQ(websocket_accept("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
  EXPECT_TRUE(is_websocket_key("dGhlIHNhbXBsZSBub25jZQ=="));
  // In turn: empty, no padding, a character after the end, stray low bits in the last letter, a
  // character outside the alphabet, a letter in place of the second '=', and well-formed base64 of
  // only 6 bytes. A key is 16 bytes, so its 22nd letter carries just two bits: Q (010000) may
  // stand there, R (010001) may not.
  for (const char* bad :
       {"", "dGhlIHNhbXBsZSBub25jZQ", "dGhlIHNhbXBsZSBub25jZQ==x", "dGhlIHNhbXBsZSBub25jZR==",
        "dGhlIHNhbXBs*SBub25jZQ==", "dGhlIHNhbXBsZSBub25jZQ=A", "c2FtcGxl"})
    EXPECT_FALSE(is_websocket_key(bad)) << bad;
}

TEST(WebSocketFrames, TheServersFramesAreWholeUnmaskedAndSizedByTheirLength) {
  struct sized {
    std::size_t size;
    std::string head;
  };
  // The sizes stand on both sides of each change of length form. Heads with a zero byte are given
  // an explicit length, or the string would end at that zero.
  for (const sized& c :
       std::vector<sized>{{0, std::string("\x81\x00", 2)},
                          {125, "\x81\x7d"},
                          {126, std::string("\x81\x7e\x00\x7e", 4)},
                          {65535, "\x81\x7e\xff\xff"},
                          {65536, std::string("\x81\x7f\0\0\0\0\0\x01\0\0", 10)}}) {
    const std::string frame = websocket_frame(websocket_opcode::text, std::string(c.size, 'a'));
    EXPECT_EQ(frame.substr(0, c.head.size()), c.head) << c.size;
    EXPECT_EQ(frame.size(), c.head.size() + c.size) << c.size;
  }
  // A close's reason is cut to what a control frame holds, between characters.
  const std::string reason(200, 'a');
  std::string letters;
  // Each letter is two UTF-8 bytes, 200 in all. After the status a control frame has 123 bytes
  // left, an odd number, so a cut between characters keeps at most 122.
  for (int i = 0; i < 100; ++i) letters += "à";
  for (const std::string& r : {reason, letters}) {
    const std::string frame = websocket_close_frame(1008, r);
    ASSERT_LE(frame.size(), 2u + 125u);
    EXPECT_EQ(frame.substr(0, 4),
              "\x88" + std::string(1, static_cast<char>(frame.size() - 2)) + "\x03\xf0");
    const std::string kept = frame.substr(4);
    EXPECT_EQ(r.substr(0, kept.size()), kept);
    EXPECT_EQ(kept.size() % (r == letters ? 2 : 1), 0u);
  }
}

TEST(WebSocketReader, TakesGoodFramesAndStopsAtTheFirstFaultWithItsStatus) {
  const std::string big(2000, 'x');
  struct reading {
    const char* what;
    std::string bytes;
    std::vector<std::string> events;
  };
  // A ping between fragments comes out first because the message becomes an event only once its
  // last fragment is in. Two fragments of 600 pass the 1024 bound together though neither does
  // alone. A length of 2^63 is a protocol fault, 1002, and not a size fault, 1009, because the top
  // bit of a 64-bit length must be zero.
  const std::vector<reading> cases = {
      {"a text", text("hola"), {"text:hola"}},
      {"an empty text", text(""), {"text:"}},
      {"a binary message", client_frame(0x82, "\x01\x02"), {"binary:\x01\x02"}},
      {"fragments with a ping between",
       client_frame(0x01, "ho") + client_frame(0x89, "p") + client_frame(0x80, "la"),
       {"ping:p", "text:hola"}},
      {"a letter split between fragments",
       client_frame(0x01, "\xc3") + client_frame(0x80, "\xa0"),
       {"text:\xc3\xa0"}},
      {"a pong", client_frame(0x8a, "x"), {"pong:x"}},
      {"a close with its status and reason",
       client_frame(0x88, close_payload(1000, "adéu")),
       {"close:adéu:1000"}},
      {"a close without status", client_frame(0x88, ""), {"close:"}},
      {"a close, then nothing is read", client_frame(0x88, "") + text("més"), {"close:"}},
      {"a message of 16-bit length",
       text(std::string(300, 'y')),
       {"text:" + std::string(300, 'y')}},
      {"an unmasked frame", client_frame(0x81, "hola", false), {"fault:1002"}},
      {"an extension bit", client_frame(0xC1, "hola"), {"fault:1002"}},
      {"an unknown opcode", client_frame(0x83, ""), {"fault:1002"}},
      {"a control frame of 126 bytes", client_frame(0x89, std::string(126, 'p')), {"fault:1002"}},
      {"a fragmented ping", client_frame(0x09, "p"), {"fault:1002"}},
      {"a continuation without a message", client_frame(0x80, "x"), {"fault:1002"}},
      {"a new message inside another", client_frame(0x01, "a") + text("b"), {"fault:1002"}},
      {"a close of one byte", client_frame(0x88, "\x03"), {"fault:1002"}},
      {"a close with status 1005", client_frame(0x88, close_payload(1005)), {"fault:1002"}},
      {"a close with status 999", client_frame(0x88, close_payload(999)), {"fault:1002"}},
      {"a close whose reason is not UTF-8",
       client_frame(0x88, close_payload(1000, "\xff")),
       {"fault:1007"}},
      {"a text that is not UTF-8", text("a\xc3"), {"fault:1007"}},
      {"a text after the fault is not read",
       client_frame(0x81, "a", false) + text("b"),
       {"fault:1002"}},
      {"a message over the bound", text(big), {"fault:1009"}},
      {"fragments over the bound",
       client_frame(0x01, big.substr(0, 600)) + client_frame(0x80, big.substr(0, 600)),
       {"fault:1009"}},
      {"a frame of 2^63 bytes",
       client_frame(0x81, "", true, std::uint64_t{1} << 63),
       {"fault:1002"}},
  };
  for (const reading& c : cases) {
    EXPECT_EQ(read_all(c.bytes, false), c.events) << c.what;
    EXPECT_EQ(read_all(c.bytes, true), c.events) << c.what << ", a byte at a time";
  }
}

TEST(WebSocketReader, AnOversizedFrameIsRefusedFromItsHeaderAlone) {
  // Only the header of a frame of a gigabyte: the fault comes before any payload.
  std::string head = client_frame(0x82, "", true, std::uint64_t{1} << 30);
  // The payload never comes, so a reader that waited for it would give an empty list here.
  EXPECT_EQ(read_all(head, false, 64 * 1024), std::vector<std::string>{"fault:1009"});
}

}  // namespace
}  // namespace zv
