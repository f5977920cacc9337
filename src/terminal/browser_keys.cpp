#include "terminal/browser_keys.h"

#include <array>
#include <utility>

#include "terminal/pc_keys.h"

namespace zv {
namespace {

// The browser's names of the cursor block, with terminfo's stems.
constexpr std::array<std::pair<std::string_view, std::string_view>, 10> cursor_names = {{
    {"ArrowLeft", "LFT"},
    {"ArrowRight", "RIT"},
    {"ArrowUp", "UP"},
    {"ArrowDown", "DN"},
    {"Home", "HOM"},
    {"End", "END"},
    {"PageUp", "PRV"},
    {"PageDown", "NXT"},
    {"Insert", "IC"},
    {"Delete", "DC"},
}};

// The one code point of a key that types a character, if it is one.
std::optional<char32_t> single_character(std::string_view key) {
  if (key.empty()) return std::nullopt;
  const auto b = static_cast<unsigned char>(key[0]);
  const std::size_t length = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
  if (length == 0 || key.size() != length) return std::nullopt;
  char32_t c = length == 1 ? b : b & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(key[i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (next & 0x3F);
  }
  return c;
}

// A terminal sends Ctrl with a letter (or @ [ \ ] ^ _, and the blank) as
// the control character, the way the PC keyboard gives it.
std::optional<char32_t> with_ctrl(char32_t c) {
  if (c >= 'a' && c <= 'z') return c - 'a' + 1;
  if (c >= '@' && c <= '_') return c - '@';
  if (c == ' ') return 0;
  return std::nullopt;
}

// A terminal sends Alt as Esc before the key: the same as alt_of there.
std::optional<pc_key> with_alt(std::optional<pc_key> k, bool alt) {
  if (!k || !alt) return k;
  return alt_of(*k);
}

}  // namespace

std::optional<pc_key> pc_key_for_browser_key(std::string_view key, browser_modifiers held) {
  for (const auto& [name, stem] : cursor_names)
    if (key == name)
      return pc_key_for_named_key(
          stem, 1 + (held.shift ? 1 : 0) + (held.alt ? 2 : 0) + (held.ctrl ? 4 : 0));
  if (key.size() >= 2 && key[0] == 'F' && key[1] >= '1' && key[1] <= '9')
    return pc_key_for_named_key(
        key, 1 + (held.shift ? 1 : 0) + (held.alt ? 2 : 0) + (held.ctrl ? 4 : 0));
  if (key == "Enter") return with_alt(pc_key_for_character(pc::enter), held.alt);
  if (key == "Escape") return with_alt(pc_key_for_character(pc::escape), held.alt);
  if (key == "Backspace") return with_alt(binding_for_capability("kbs")->key, held.alt);
  if (key == "Tab") {
    if (held.shift) return binding_for_capability("kcbt")->key;
    return with_alt(pc_key_for_character(pc::tab), held.alt);
  }
  const auto c = single_character(key);
  if (!c) return std::nullopt;
  char32_t typed = *c;
  if (held.ctrl) {
    const auto control = with_ctrl(typed);
    if (!control) return std::nullopt;
    typed = *control;
  }
  return with_alt(pc_key_for_character(typed), held.alt);
}

}  // namespace zv
