#pragma once
// PC keyboard codes: an ordinary key is its character; an extended key is
// the character 0 followed by one of these scan codes.
#include <cstdint>

namespace zv::pc {

inline constexpr uint8_t enter = 13, escape = 27, backspace = 8, tab = 9, ctrl_backspace = 127;
inline constexpr uint8_t ctrl_c = 3, ctrl_z = 26;

namespace scan {
inline constexpr uint8_t shift_tab = 15;
inline constexpr uint8_t home = 71, up = 72, pgup = 73, left = 75, right = 77, end = 79, down = 80,
                         pgdn = 81, ins = 82, del = 83;
inline constexpr uint8_t ctrl_left = 115, ctrl_right = 116, ctrl_end = 117, ctrl_pgdn = 118,
                         ctrl_home = 119, ctrl_pgup = 132;
// F1-F10 are 59-68, Shift-F1..F10 84-93, Ctrl-F1..F10 94-103, Alt-F1..F10 104-113.
constexpr uint8_t f(int n) { return static_cast<uint8_t>(58 + n); }
constexpr uint8_t shift_f(int n) { return static_cast<uint8_t>(83 + n); }
constexpr uint8_t ctrl_f(int n) { return static_cast<uint8_t>(93 + n); }
constexpr uint8_t alt_f(int n) { return static_cast<uint8_t>(103 + n); }
// Alt with a letter: the scan code of the letter's key.
inline constexpr uint8_t alt_p = 25;
}  // namespace scan

}  // namespace zv::pc
