#pragma once
// What the session page and the server say to each other: the screen as
// JSON for the page to draw cell by cell, and the page's keys as PC codes.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "server/web_sessions.h"

namespace zv {

// {"versio": N, "acabada": false, "xiulets": N, "cursor": [row, column],
//  "files": [{"text": "80 characters", "atributs": "160 hex digits"}, ...]}
// Each character is the glyph that the cell's code page 437 byte shows.
std::string screen_json(const session_view& view);

// {"tecles": [{"key": "ArrowDown", "shift": false, "ctrl": false, "alt": false}, ...]}
// with the browser's key names; keys that give no PC code are skipped.
// A page may number its batches of keys, "pagina": "its own random name",
// "lot": 1, 2, ..., so that one sent again after a broken connection is not
// typed twice (key_batches.h).
struct keys_request {
  std::vector<uint8_t> codes;
  int keys = 0;       // keys that gave codes
  std::string page;   // empty when the batch is not numbered
  uint64_t lot = 0;   // 0 when the batch is not numbered
  std::string error;  // empty when the body is good
};
keys_request keys_of_json(std::string_view body);

// At most this many keys in one request.
inline constexpr std::size_t max_keys_per_request = 256;

}  // namespace zv
