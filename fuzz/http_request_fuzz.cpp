// The server's reading of a request head, as the event loop does it: the
// bytes arrive in pieces cut anywhere. For any bytes:
// - the end of the head found piece by piece is the end found at once, and
//   is just past an empty line;
// - while no end is found, a head past its limits is refused, and one is
//   never let grow past them unrefused;
// - a head that parses has a token for its method, a target without
//   control bytes, a path that is its target up to '?', one Host with
//   HTTP/1.1, and a body length only when Content-Length was sent; a
//   refusal has a status of 4xx or 5xx and a message;
// - %-decoding never lengthens a text, and a query's pairs decode from it;
// - the log's escaping gives printable ASCII only.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_input.h"
#include "server/http_request.h"

namespace {

using zv::fuzzing::check;
using zv::fuzzing::fuzz_input;

bool is_printable(std::string_view s) {
  for (const char c : s)
    if (c <= 0x20 || c >= 0x7F) return false;
  return true;
}

void check_head(std::string_view bytes, fuzz_input& cuts) {
  zv::http_head_limits limits;
  // Small limits now and then, so that they are met often.
  if (cuts.coin())
    limits = {static_cast<std::size_t>(16 + cuts.below(64)),
              static_cast<std::size_t>(32 + cuts.below(200)),
              static_cast<std::size_t>(cuts.below(8))};
  const std::optional<std::size_t> whole = zv::find_head_end(bytes, 0);
  std::string buffer;
  std::optional<std::size_t> end;
  bool refused = false;
  while (buffer.size() < bytes.size() && !end && !refused) {
    const std::size_t searched = buffer.size();
    // Once the choices run out, the rest comes in large pieces.
    const std::size_t piece = cuts.empty() ? 512 : 1 + static_cast<std::size_t>(cuts.below(64));
    buffer.append(bytes.substr(buffer.size(), piece));
    end = zv::find_head_end(buffer, searched);
    if (!end) {
      if (const auto bad = zv::check_partial_head(buffer, limits)) {
        check(bad->status >= 400 && bad->status < 600 && !bad->message.empty());
        refused = true;
      } else {
        check(buffer.size() <= limits.max_head);
      }
    }
  }
  if (refused) return;
  // Found piece by piece where it is found at once.
  check(end == whole);
  if (!end) return;
  check(*end >= 2 && bytes[*end - 1] == '\n');
  zv::http_request request;
  const auto bad = zv::parse_head(bytes.substr(0, *end), limits, request);
  if (bad) {
    check(bad->status >= 400 && bad->status < 600 && !bad->message.empty());
    return;
  }
  check(!request.method.empty());
  for (const char c : request.method) check(c > 0x20 && c < 0x7F);
  for (const char c : request.target) check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
  check(request.target.rfind(request.raw_path, 0) == 0);
  check(request.raw_path.find('?') == std::string::npos);
  check(request.path == zv::percent_decode(request.raw_path, false));
  check(request.minor_version == 0 || request.header_count("host") == 1);
  check(request.has_content_length || request.content_length == 0);
  check(request.header_count("transfer-encoding") == 0);
  check(is_printable(zv::escape_for_log(request.target)));
}

void check_decoding(std::string_view bytes) {
  for (const bool plus : {false, true})
    check(zv::percent_decode(bytes, plus).size() <= bytes.size());
  std::size_t pairs = 0;
  for (const auto& [name, value] : zv::parse_query(bytes)) {
    check(name.size() + value.size() <= bytes.size());
    ++pairs;
  }
  check(pairs <= bytes.size());
  check(is_printable(zv::escape_for_log(bytes)));
  check(zv::escape_for_log(bytes).size() <= 4 * bytes.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // The first bytes choose where the pieces are cut; the rest is what a
  // client sent.
  fuzz_input input(data, size);
  const std::string choices = input.bytes(16);
  const std::size_t used = std::min(size, 1 + choices.size());
  const std::string_view sent(reinterpret_cast<const char*>(data) + used, size - used);
  fuzz_input cuts(reinterpret_cast<const uint8_t*>(choices.data()), choices.size());
  check_head(sent, cuts);
  check_decoding(sent);
  return 0;
}
