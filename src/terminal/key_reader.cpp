/*
 * Turns the console's one- or two-step key codes into single key values. read_key fetches the
 * codes and picks the decoder: a nonzero code goes to decode_character, while 0 makes it fetch a
 * scan code for decode_scan_code. Both decoders keep no state and give a key for every byte value.
 */
#include "terminal/key_reader.h"

#include "terminal/pc_keys.h"

namespace zv {

key decode_scan_code(uint8_t scan) {
  using k = key::kind;
  namespace s = pc::scan;
  switch (scan) {
    case s::shift_tab:
      return key::of(k::btab);
    case s::home:
      return key::of(k::home);
    case s::up:
      return key::of(k::up);
    case s::pgup:
      return key::of(k::pgup);
    case s::left:
      return key::of(k::left);
    case s::right:
      return key::of(k::right);
    case s::end:
      return key::of(k::end);
    case s::down:
      return key::of(k::down);
    case s::pgdn:
      return key::of(k::pgdn);
    case s::ins:
      return key::of(k::ins);
    case s::del:
      return key::of(k::del);
    case s::ctrl_left:
      return key::of(k::ctrlleft);
    case s::ctrl_right:
      return key::of(k::ctrlright);
    case s::ctrl_end:
      return key::of(k::ctrlend);
    case s::ctrl_pgdn:
      return key::of(k::ctrlpgdn);
    case s::ctrl_home:
      return key::of(k::ctrlhome);
    case s::ctrl_pgup:
      return key::of(k::ctrlpgup);
    // Function keys are left to the range tests below.
    default:
      break;
  }
  // Scan codes 59-68 are F1-F10 and 84-103 Shift-F1..Ctrl-F10; 69 (which
  // the same rule would call F11) is kept as the keyboard table lists it.
  if (scan >= 59 && scan <= 69) return key::fkey(scan - 58);
  // Numbering runs on after F10: 84 gives 11, 94 gives 21 and 103 gives 30.
  if (scan >= 84 && scan <= 103) return key::fkey(scan - 73);
  return key::of(k::otherspec);
}

key decode_character(uint8_t code) {
  using k = key::kind;
  switch (code) {
    case pc::enter:
      return key::of(k::cr);
    case pc::escape:
      return key::of(k::esc);
    // Reaches here as a key because the terminal runs in raw mode.
    case pc::ctrl_c:
      return key::of(k::break_);
    case pc::tab:
      return key::of(k::tab);
    case pc::backspace:
      return key::of(k::bdel);
    case pc::ctrl_backspace:
      return key::of(k::ctrlbdel);
    default:
      return key::character(code);
  }
}

std::optional<key> read_key(console& con) {
  const auto first = con.read_char();
  if (!first) return std::nullopt;
  if (*first != 0) return decode_character(*first);
  // The scan code must be consumed in this same call, or the next one would take it for an
  // ordinary character.
  const auto scan = con.read_char();
  if (!scan) return std::nullopt;
  return decode_scan_code(*scan);
}

}  // namespace zv
