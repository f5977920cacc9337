#include "terminal/terminal_keys.h"

#include <curses.h>

#include <array>
#include <string_view>
#include <unordered_map>

#include "grid/cp437.h"
#include "terminal/pc_keys.h"

namespace zv {

std::vector<uint8_t> pc_key::codes() const {
  if (is_extended()) return {0, scan};
  return {code};
}

namespace {

namespace s = pc::scan;

// The cursor block. xterm reports a modified key as "\033[1;<m>D" (or
// "\033[5;<m>~" for the keys ending in "~"), m being 1 + Shift 1 + Alt 2 +
// Ctrl 4; terminfo names the same keys kLFT<m>, kPRV<m>, ...
struct cursor_key {
  std::string_view name;       // the stem of terminfo's extended names
  int plain_code;              // KEY_LEFT, ...
  std::string_view plain_cap;  // kcub1, ...
  int shift_code;              // KEY_SLEFT, ...
  std::string_view shift_cap;  // kLFT, ...
  std::array<std::string_view, 4> plain_sequences;
  std::string_view modified_head;  // before the modifier number
  std::string_view modified_tail;  // after it
  uint8_t plain, ctrl, alt;        // PC scan codes
};

// clang-format off
constexpr std::array<cursor_key, 10> cursor_keys = {{
    {"LFT", KEY_LEFT, "kcub1", KEY_SLEFT, "kLFT", {"\033[D", "\033OD"}, "\033[1;", "D",
     s::left, s::ctrl_left, 155},
    {"RIT", KEY_RIGHT, "kcuf1", KEY_SRIGHT, "kRIT", {"\033[C", "\033OC"}, "\033[1;", "C",
     s::right, s::ctrl_right, 157},
    {"UP", KEY_UP, "kcuu1", KEY_SR, "kri", {"\033[A", "\033OA"}, "\033[1;", "A", s::up, 141, 152},
    {"DN", KEY_DOWN, "kcud1", KEY_SF, "kind", {"\033[B", "\033OB"}, "\033[1;", "B", s::down, 145,
     160},
    {"HOM", KEY_HOME, "khome", KEY_SHOME, "kHOM", {"\033[H", "\033OH", "\033[1~", "\033[7~"},
     "\033[1;", "H", s::home, s::ctrl_home, 151},
    {"END", KEY_END, "kend", KEY_SEND, "kEND", {"\033[F", "\033OF", "\033[4~", "\033[8~"},
     "\033[1;", "F", s::end, s::ctrl_end, 159},
    {"PRV", KEY_PPAGE, "kpp", KEY_SPREVIOUS, "kPRV", {"\033[5~"}, "\033[5;", "~", s::pgup,
     s::ctrl_pgup, 153},
    {"NXT", KEY_NPAGE, "knp", KEY_SNEXT, "kNXT", {"\033[6~"}, "\033[6;", "~", s::pgdn,
     s::ctrl_pgdn, 161},
    {"IC", KEY_IC, "kich1", KEY_SIC, "kIC", {"\033[2~"}, "\033[2;", "~", s::ins, 146, 162},
    {"DC", KEY_DC, "kdch1", KEY_SDC, "kDC", {"\033[3~"}, "\033[3;", "~", s::del, 147, 163},
}};
// clang-format on

// Which PC key a modifier number gives: Shift changes nothing, Ctrl and
// Alt give their own codes, Ctrl with Alt has none on the PC.
uint8_t scan_with_modifier(const cursor_key& k, int modifier) {
  switch (modifier) {
    case 2:
      return k.plain;
    case 3:
    case 4:
      return k.alt;
    case 5:
    case 6:
      return k.ctrl;
    default:
      return unnamed_scan;
  }
}

// Function keys: ncurses numbers Shift-F1 as F13, Ctrl-F1 as F25,
// Ctrl-Shift-F1 as F37, Alt-F1 as F49 and Alt-Shift-F1 as F61.
uint8_t function_key_scan(int n) {
  const int group = (n - 1) / 12, index = (n - 1) % 12 + 1;
  // F11 and F12 have scan codes of their own, far from F1-F10.
  constexpr std::array<uint8_t, 5> f11 = {133, 135, 137, 137, 139};
  constexpr std::array<uint8_t, 5> f1 = {59, 84, 94, 94, 104};
  const int row = group == 5 ? 4 : group;
  if (index >= 11) return static_cast<uint8_t>(f11[row] + (index - 11));
  return static_cast<uint8_t>(f1[row] + (index - 1));
}

std::vector<std::string> function_key_sequences(int n) {
  constexpr std::array<int, 6> modifier = {1, 2, 5, 6, 3, 4};
  constexpr std::array<std::string_view, 12> tail = {"P",  "Q",  "R",  "S",  "15", "17",
                                                     "18", "19", "20", "21", "23", "24"};
  const int group = (n - 1) / 12, index = (n - 1) % 12;
  const std::string t(tail[index]);
  const int m = modifier[group];
  if (index < 4) {
    if (m == 1) return {"\033O" + t, "\033[1" + std::to_string(index + 1) + "~"};
    return {"\033[1;" + std::to_string(m) + t};
  }
  if (m == 1) return {"\033[" + t + "~"};
  return {"\033[" + t + ";" + std::to_string(m) + "~"};
}

std::vector<key_binding> make_bindings() {
  std::vector<key_binding> b;
  const auto add = [&](std::string cap, int code, std::vector<std::string> seqs, pc_key k) {
    b.push_back({std::move(cap), code, std::move(seqs), k});
  };
  for (const auto& k : cursor_keys) {
    std::vector<std::string> plain;
    for (const auto seq : k.plain_sequences)
      if (!seq.empty()) plain.emplace_back(seq);
    add(std::string(k.plain_cap), k.plain_code, plain, pc_key::extended(k.plain));
    for (int m = 2; m <= 8; ++m) {
      const std::string seq =
          std::string(k.modified_head) + std::to_string(m) + std::string(k.modified_tail);
      const pc_key pk = pc_key::extended(scan_with_modifier(k, m));
      if (m == 2)
        add(std::string(k.shift_cap), k.shift_code, {seq}, pk);
      else
        // Built with append: GCC 12 at -O3 warns falsely (-Wrestrict) on "k" + ...
        add(std::string("k").append(k.name).append(std::to_string(m)), 0, {seq}, pk);
    }
  }
  for (int n = 1; n <= 63; ++n)
    add("kf" + std::to_string(n), KEY_F(n), function_key_sequences(n),
        pc_key::extended(function_key_scan(n)));
  add("kbs", KEY_BACKSPACE, {}, pc_key::character(pc::backspace));
  add("kent", KEY_ENTER, {"\033OM"}, pc_key::character(pc::enter));
  add("kcbt", KEY_BTAB, {"\033[Z"}, pc_key::extended(s::shift_tab));
  // The keypad's corners and centre, sent by some terminals with Num Lock off.
  add("ka1", KEY_A1, {}, pc_key::extended(s::home));
  add("ka3", KEY_A3, {}, pc_key::extended(s::pgup));
  add("kb2", KEY_B2, {}, pc_key::extended(76));
  add("kc1", KEY_C1, {}, pc_key::extended(s::end));
  add("kc3", KEY_C3, {}, pc_key::extended(s::pgdn));
  return b;
}

// Alt with a letter, digit or punctuation key: the scan code of that key
// on the PC keyboard.
uint8_t alt_character_scan(char32_t c) {
  static constexpr std::string_view rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  static constexpr uint8_t row_start[] = {16, 30, 44};
  if (c >= 'A' && c <= 'Z') c = c - 'A' + 'a';
  if (c >= 'a' && c <= 'z') {
    const char letter = static_cast<char>(c);
    for (int r = 0; r < 3; ++r)
      if (const auto at = rows[r].find(letter); at != std::string_view::npos)
        return static_cast<uint8_t>(row_start[r] + at);
  }
  if (c >= '1' && c <= '9') return static_cast<uint8_t>(120 + (c - '1'));
  switch (c) {
    case '0':
      return 129;
    case '-':
      return 130;
    case '=':
      return 131;
    case '[':
      return 26;
    case ']':
      return 27;
    case ';':
      return 39;
    case '\'':
      return 40;
    case '`':
      return 41;
    case '\\':
      return 43;
    case ',':
      return 51;
    case '.':
      return 52;
    case '/':
      return 53;
    case pc::enter:
      return 28;
    case pc::backspace:
      return 14;
    case pc::tab:
      return 165;
    case pc::escape:
      return 1;
    default:
      return unnamed_scan;
  }
}

}  // namespace

const std::vector<key_binding>& key_bindings() {
  static const std::vector<key_binding> bindings = make_bindings();
  return bindings;
}

const key_binding* binding_for_code(int code) {
  static const auto index = [] {
    std::unordered_map<int, const key_binding*> m;
    for (const auto& b : key_bindings())
      if (b.code != 0) m.emplace(b.code, &b);
    return m;
  }();
  const auto found = index.find(code);
  return found == index.end() ? nullptr : found->second;
}

const key_binding* binding_for_capability(const std::string& capability) {
  for (const auto& b : key_bindings())
    if (b.capability == capability) return &b;
  return nullptr;
}

std::optional<pc_key> pc_key_for_character(char32_t c) {
  // Ctrl-@ (Ctrl-Space) sends the byte 0, which the PC keyboard gives as
  // an extended key; as a character it would swallow the next key.
  if (c == 0) return pc_key::extended(3);
  // Terminals send 0x7F for Backspace; Ctrl-H (0x08) is Backspace too.
  if (c == 0x7F) return pc_key::character(pc::backspace);
  if (c < 0x80) return pc_key::character(static_cast<uint8_t>(c));
  const uint8_t b = unicode_to_cp437(c, 0);
  // A typed or pasted picture of a control byte ("♪", "←") must not act as
  // Enter or Esc, and a character without a cell has nothing to show.
  if (b < 0x20 || b == 0x7F) return std::nullopt;
  return pc_key::character(b);
}

pc_key alt_of(pc_key plain) {
  if (!plain.is_extended()) return pc_key::extended(alt_character_scan(plain.code));
  if (plain.scan >= s::f(1) && plain.scan <= s::f(10))
    return pc_key::extended(static_cast<uint8_t>(s::alt_f(plain.scan - s::f(1) + 1)));
  if (plain.scan == 133 || plain.scan == 134)
    return pc_key::extended(static_cast<uint8_t>(plain.scan + 6));
  for (const auto& k : cursor_keys)
    if (plain.scan == k.plain) return pc_key::extended(k.alt);
  return pc_key::extended(unnamed_scan);
}

std::optional<pc_key> pc_key_for_named_key(std::string_view name, int modifier) {
  if (modifier < 1 || modifier > 8) return std::nullopt;
  for (const auto& k : cursor_keys)
    if (name == k.name)
      return pc_key::extended(modifier == 1 ? k.plain : scan_with_modifier(k, modifier));
  if (name.size() < 2 || name.size() > 3 || name[0] != 'F') return std::nullopt;
  int n = 0;
  for (const char c : name.substr(1)) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n < 1 || n > 12) return std::nullopt;
  // ncurses' groups of twelve (function_key_scan) in modifier order: none,
  // Shift, Alt, Alt-Shift, Ctrl, Ctrl-Shift; Ctrl-Alt has no PC code.
  constexpr std::array<int, 8> group = {0, 1, 4, 5, 2, 3, -1, -1};
  const int g = group[modifier - 1];
  if (g < 0) return pc_key::extended(unnamed_scan);
  return pc_key::extended(function_key_scan(n + 12 * g));
}

}  // namespace zv
