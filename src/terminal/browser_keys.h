#pragma once
// What a key pressed in a web browser becomes in PC codes. A browser names
// its keys (KeyboardEvent.key: "ArrowLeft", "F10", "Enter", or the typed
// character itself) and says which modifiers were held; the codes come from
// the terminal's key table (terminal_keys.h), so that a key gives the same
// codes in the browser as in a terminal.
#include <optional>
#include <string_view>

#include "terminal/terminal_keys.h"

namespace zv {

struct browser_modifiers {
  bool shift = false, ctrl = false, alt = false;
};

// nullopt for keys that give nothing: a modifier alone, a dead key, a
// character that code page 437 lacks.
std::optional<pc_key> pc_key_for_browser_key(std::string_view key, browser_modifiers held);

}  // namespace zv
