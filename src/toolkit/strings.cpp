/*
 * Splits code page 437 text at the front and lowers its case. The split functions return views
 * into the text they are given, so its bytes must outlive the result, while lower-casing a text
 * works byte by byte on a copy.
 */
#include "toolkit/strings.h"

namespace zv {

std::optional<std::pair<uint8_t, std::string_view>> front_char(std::string_view s) {
  if (s.empty()) return std::nullopt;
  return std::pair{static_cast<uint8_t>(s[0]), s.substr(1)};
}

std::optional<std::pair<std::string_view, std::string_view>> front_str(std::size_t n,
                                                                       std::string_view s) {
  // A text of exactly n characters passes and leaves an empty rest.
  if (s.size() < n) return std::nullopt;
  return std::pair{s.substr(0, n), s.substr(n)};
}

uint8_t to_lower(uint8_t c) {
  if (c >= 'A' && c <= 'Z') return static_cast<uint8_t>(c + 32);
  switch (c) {
    case 0x8E:
      return 0x84;  // Ä
    case 0x8F:
      return 0x86;  // Å
    case 0x92:
      return 0x91;  // Æ
    case 0x99:
      return 0x94;  // Ö
    case 0x9A:
      return 0x81;  // Ü
    case 0xA5:
      return 0xA4;  // Ñ
    default:
      return c;
  }
}

std::string to_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(to_lower(static_cast<uint8_t>(c)));
  return out;
}

}  // namespace zv
