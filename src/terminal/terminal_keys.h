#pragma once
// What a terminal key becomes in PC codes. The terminal's byte sequences
// become key codes through ncurses' table of them (fixed KEY_* codes, or
// codes it numbers at run time for terminfo's extended names such as kLFT5;
// terminal_input.h looks them up); these tables turn those codes, and the
// characters typed, into the PC keyboard's codes:
// one character, or 0 followed by a scan code. Nothing here touches a
// terminal, so the whole mapping can be tested without one.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zv {

// The PC codes of one keystroke: a character, or 0 and a scan code.
struct pc_key {
  uint8_t code = 0;  // the character; 0 for an extended key
  uint8_t scan = 0;  // the scan code of an extended key

  static constexpr pc_key character(uint8_t c) { return {c, 0}; }
  static constexpr pc_key extended(uint8_t s) { return {0, s}; }
  bool is_extended() const { return code == 0; }
  // The codes in the order the keyboard delivers them.
  std::vector<uint8_t> codes() const;
  friend bool operator==(const pc_key&, const pc_key&) = default;
};

// A key that the PC keyboard has no code for (Alt with an accented
// letter, Ctrl-Alt with a cursor key, a terminal key it never had): an
// extended key that the key reader takes for "some other key".
inline constexpr uint8_t unnamed_scan = 0xFF;

// One key that ncurses can report. `capability` is its terminfo name;
// `code` its fixed ncurses code, or 0 when ncurses numbers it at run time
// (the extended names); `sequences` are what xterm and tmux send for it,
// bound to the key when the terminal's description lacks them (tmux's
// "screen" description has no Shift or Ctrl function keys, for one).
struct key_binding {
  std::string capability;
  int code = 0;
  std::vector<std::string> sequences;
  pc_key key;
};

// Every key the terminal back end asks ncurses for.
const std::vector<key_binding>& key_bindings();

// The binding of a fixed ncurses code or of a terminfo name, if any.
const key_binding* binding_for_code(int code);
const key_binding* binding_for_capability(const std::string& capability);

// A typed character as ncurses gives it (already decoded from UTF-8).
// Characters that code page 437 lacks give nullopt: they are dropped, not
// turned into "?", so that a stray character never lands in a sentence.
std::optional<pc_key> pc_key_for_character(char32_t c);

// Alt held with a key: the PC's Alt codes (Alt-A is 0 and 30, Alt-F1 is
// 0 and 104, Alt-Up 0 and 152), or unnamed_scan where the PC has none.
// Every result decodes to a key other than the named ones.
pc_key alt_of(pc_key plain);

// A cursor key by the stem of terminfo's names for it ("LFT", "RIT", "UP",
// "DN", "HOM", "END", "PRV", "NXT", "IC", "DC"), or a function key "F1" to
// "F12", held with the modifiers that xterm numbers 1 + Shift 1 + Alt 2 +
// Ctrl 4: the codes that the terminal's sequence for it gives. For keyboards
// that name their keys instead of sending sequences (the web pages).
std::optional<pc_key> pc_key_for_named_key(std::string_view name, int modifier);

}  // namespace zv
