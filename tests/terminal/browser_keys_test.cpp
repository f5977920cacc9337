// What keys pressed in a browser become: the same PC codes as the same
// keys sent by a terminal.
#include "terminal/browser_keys.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "terminal/terminal_keys.h"

namespace zv {
namespace {

// One row of the table: a key's name or text as the browser reports it, the modifiers held, and
// the codes expected. An ordinary key gives one code, an extended key a 0 and then its scan code.
struct browser_case {
  const char* key;
  browser_modifiers held;
  std::optional<std::vector<uint8_t>> codes;  // nullopt: the key gives nothing
};

// The three flags are shift, ctrl and alt, in that order.
constexpr browser_modifiers none{}, shift{true, false, false}, ctrl{false, true, false},
    alt{false, false, true}, ctrl_shift{true, true, false}, ctrl_alt{false, true, true};

TEST(BrowserKeys, NamedAndTypedKeysGiveThePcCodes) {
  using codes = std::vector<uint8_t>;
  // Function keys run in blocks of ten: F1 is 59 alone, 84 with Shift, 94 with Ctrl and 104 with
  // Alt, so Ctrl-F10 is 94 + 9 = 103. Where Ctrl and Shift are both held, Ctrl decides. Typed
  // characters arrive as UTF-8 and give their code page 437 byte, é becoming 0x82; a character
  // without one gives nothing. Ctrl with a letter gives its place in the alphabet, c being 3. A
  // key that Alt has no code for gives 0 255.
  const browser_case cases[] = {
      {"Enter", none, codes{13}},
      {"Escape", none, codes{27}},
      {"Tab", none, codes{9}},
      {"Tab", shift, codes{0, 15}},
      {"Backspace", none, codes{8}},
      {"ArrowUp", none, codes{0, 72}},
      {"ArrowDown", none, codes{0, 80}},
      {"ArrowLeft", none, codes{0, 75}},
      {"ArrowRight", shift, codes{0, 77}},
      {"ArrowLeft", ctrl, codes{0, 115}},
      {"ArrowRight", ctrl, codes{0, 116}},
      {"ArrowUp", ctrl, codes{0, 141}},
      {"ArrowUp", alt, codes{0, 152}},
      {"ArrowLeft", ctrl_alt, codes{0, 255}},
      {"Home", none, codes{0, 71}},
      {"End", none, codes{0, 79}},
      {"Home", ctrl, codes{0, 119}},
      {"End", ctrl, codes{0, 117}},
      {"PageUp", none, codes{0, 73}},
      {"PageDown", none, codes{0, 81}},
      {"PageUp", ctrl, codes{0, 132}},
      {"PageDown", ctrl, codes{0, 118}},
      {"Insert", none, codes{0, 82}},
      {"Delete", none, codes{0, 83}},
      {"F1", none, codes{0, 59}},
      {"F10", none, codes{0, 68}},
      {"F1", shift, codes{0, 84}},
      {"F10", ctrl, codes{0, 103}},
      {"F1", ctrl_shift, codes{0, 94}},
      {"F1", alt, codes{0, 104}},
      {"F11", none, codes{0, 133}},
      {"F12", none, codes{0, 134}},
      {"F13", none, std::nullopt},
      {"a", none, codes{'a'}},
      {"A", shift, codes{'A'}},
      {" ", none, codes{' '}},
      {"é", none, codes{0x82}},
      {"à", none, codes{0x85}},
      {"ç", none, codes{0x87}},
      {"·", none, codes{0xFA}},
      {"€", none, std::nullopt},
      {"♪", none, std::nullopt},
      {"c", ctrl, codes{3}},
      {"C", ctrl_shift, codes{3}},
      {"z", ctrl, codes{26}},
      {"[", ctrl, codes{27}},
      {" ", ctrl, codes{0, 3}},
      {"1", ctrl, std::nullopt},
      {"a", alt, codes{0, 30}},
      {"1", alt, codes{0, 120}},
      {"é", alt, codes{0, 255}},
      {"Enter", alt, codes{0, 28}},
      {"Shift", shift, std::nullopt},
      {"Control", ctrl, std::nullopt},
      {"Dead", none, std::nullopt},
      {"Unidentified", none, std::nullopt},
      {"", none, std::nullopt},
      {"ab", none, std::nullopt},
      {"\xC3", none, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto k = pc_key_for_browser_key(c.key, c.held);
    SCOPED_TRACE(std::string(c.key) + " shift " + std::to_string(c.held.shift) + " ctrl " +
                 std::to_string(c.held.ctrl) + " alt " + std::to_string(c.held.alt));
    // Stops here on a mismatch, because the comparison below reads both optionals.
    ASSERT_EQ(k.has_value(), c.codes.has_value());
    if (k) {
      EXPECT_EQ(k->codes(), *c.codes);
    }
  }
}

// Every modified cursor key gives what the terminal's binding of the same
// key gives (xterm's modifier numbers 2 to 8).
TEST(BrowserKeys, ModifiedCursorKeysAgreeWithTheTerminalBindings) {
  const std::pair<const char*, const char*> keys[] = {
      {"ArrowLeft", "LFT"}, {"ArrowRight", "RIT"}, {"Home", "HOM"},  {"End", "END"},
      {"PageUp", "PRV"},    {"PageDown", "NXT"},   {"Insert", "IC"}, {"Delete", "DC"},
      {"ArrowUp", "UP"},    {"ArrowDown", "DN"},
  };
  // The loop starts at 3, so Shift alone (2) is not compared: terminfo names the shifted key
  // without a number, as in kLFT.
  for (const auto& [browser, stem] : keys)
    for (int m = 3; m <= 8; ++m) {
      // The modifier number less one is a set of bits: 1 Shift, 2 Alt, 4 Ctrl. For 6 that is 5 = 4
      // + 1, Ctrl with Shift. The fields are in the order shift, ctrl, alt, so bit 4 is tested
      // before bit 2.
      const browser_modifiers held{((m - 1) & 1) != 0, ((m - 1) & 4) != 0, ((m - 1) & 2) != 0};
      const key_binding* b = binding_for_capability(std::string("k") + stem + std::to_string(m));
      // b is read on the next line, so a missing binding must end the test here.
      ASSERT_NE(b, nullptr) << stem << m;
      EXPECT_EQ(pc_key_for_browser_key(browser, held), b->key) << browser << " " << m;
    }
}

}  // namespace
}  // namespace zv
