#pragma once
// One decoded keystroke, so that callers test for named keys instead of the
// keyboard's two-step codes.
#include <cstdint>
#include <optional>

#include "terminal/console.h"

namespace zv {

struct key {
  enum class kind : uint8_t {
    cr,
    esc,
    break_,
    tab,
    btab,
    del,
    bdel,
    ctrlbdel,
    ins,
    end,
    home,
    fkey,
    up,
    down,
    left,
    right,
    ctrlleft,
    ctrlright,
    ctrlend,
    ctrlhome,
    pgup,
    pgdn,
    ctrlpgup,
    ctrlpgdn,
    char_,
    otherspec
  };
  kind k = kind::otherspec;
  int n = 0;       // the number of an fkey
  uint8_t ch = 0;  // the character of a char_
  friend bool operator==(const key&, const key&) = default;

  static key of(kind k) { return key{k, 0, 0}; }
  static key fkey(int n) { return key{kind::fkey, n, 0}; }
  static key character(uint8_t c) { return key{kind::char_, 0, c}; }
};

// Decodes a scan code (after the 0) and an ordinary character.
key decode_scan_code(uint8_t scan);
key decode_character(uint8_t code);

// Waits for one keystroke; nullopt when the key read fails (Ctrl-Z).
std::optional<key> read_key(console& con);

}  // namespace zv
