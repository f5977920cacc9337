// The server's reading of a client's WebSocket frames, as the event loop
// gives them: in pieces cut anywhere. For any bytes:
// - the events read piece by piece are those read at once;
// - a close or a fault comes last, once, and a fault carries one of the
//   statuses the protocol names for it (1002, 1007, 1009);
// - no message passes the bound, a text is UTF-8, a control frame's
//   payload holds at most 125 bytes, a close's status is one a client may send;
// - a close frame the server writes for any reason is one control frame.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8_check.h"
#include "fuzz_input.h"
#include "server/websocket_frames.h"

namespace {

using zv::websocket_event;
using zv::fuzzing::check;
using zv::fuzzing::fuzz_input;

bool same(const std::vector<websocket_event>& a, const std::vector<websocket_event>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].what != b[i].what || a[i].payload != b[i].payload || a[i].status != b[i].status)
      return false;
  return true;
}

bool is_utf8(std::string_view text) {
  zv::utf8_check c;
  c.feed(text);
  return c.still_valid() && c.complete();
}

void check_reading(std::string_view sent, fuzz_input& cuts, std::size_t bound) {
  zv::websocket_reader whole(bound), pieces(bound);
  std::vector<websocket_event> at_once, piece_by_piece;
  whole.feed(sent, at_once);
  for (std::size_t at = 0; at < sent.size();) {
    const std::size_t n = 1 + static_cast<std::size_t>(cuts.below(64));
    pieces.feed(sent.substr(at, n), piece_by_piece);
    at += n;
  }
  check(same(at_once, piece_by_piece));
  for (std::size_t i = 0; i < at_once.size(); ++i) {
    const websocket_event& e = at_once[i];
    const bool last =
        e.what == websocket_event::kind::close || e.what == websocket_event::kind::fault;
    check(!last || i + 1 == at_once.size());
    switch (e.what) {
      case websocket_event::kind::text:
        check(is_utf8(e.payload));
        [[fallthrough]];
      case websocket_event::kind::binary:
        check(e.payload.size() <= bound);
        break;
      case websocket_event::kind::ping:
      case websocket_event::kind::pong:
        check(e.payload.size() <= 125);
        break;
      case websocket_event::kind::close:
        check(e.payload.size() <= 123 && is_utf8(e.payload));
        check(e.status == 0 || (e.status >= 1000 && e.status < 5000 && e.status != 1005 &&
                                e.status != 1006 && e.status != 1015));
        break;
      case websocket_event::kind::fault:
        check(e.status == 1002 || e.status == 1007 || e.status == 1009);
        check(!e.payload.empty());
        break;
    }
  }
  check(whole.done() ==
        (!at_once.empty() && (at_once.back().what == websocket_event::kind::close ||
                              at_once.back().what == websocket_event::kind::fault)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // The first bytes choose the bound and where the pieces are cut; the
  // rest is what a client sent.
  fuzz_input input(data, size);
  const std::size_t bound = 1 + static_cast<std::size_t>(input.below(256)) * 16;
  const std::string choices = input.bytes(32);
  const std::size_t used = std::min(size, 2 + choices.size());
  const std::string_view sent(reinterpret_cast<const char*>(data) + used, size - used);
  fuzz_input cuts(reinterpret_cast<const uint8_t*>(choices.data()), choices.size());
  check_reading(sent, cuts, bound);
  // Cut between characters, so that a reason in UTF-8 stays UTF-8.
  const std::string closing = zv::websocket_close_frame(1000, sent);
  const std::string_view reason =
      std::string_view(closing).substr(std::min<std::size_t>(4, closing.size()));
  check(closing.size() <= 127 && closing.substr(0, 1) == "\x88" &&
        sent.substr(0, reason.size()) == reason && (!is_utf8(sent) || is_utf8(reason)));
  return 0;
}
