#pragma once
// String services on code page 437 text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace zv {

inline std::size_t str_len(std::string_view s) { return s.size(); }
inline std::string concat(std::string_view a, std::string_view b) {
  std::string out(a);
  out += b;
  return out;
}
// The first character and the rest; nullopt for an empty text.
std::optional<std::pair<uint8_t, std::string_view>> front_char(std::string_view s);
// The first n characters and the rest; nullopt when the text is shorter.
std::optional<std::pair<std::string_view, std::string_view>> front_str(std::size_t n,
                                                                       std::string_view s);
inline int char_code(uint8_t c) { return c; }
inline std::string char_to_str(uint8_t c) { return std::string(1, static_cast<char>(c)); }
// A-Z and the capitals Ä Å Æ Ö Ü Ñ to lower case; É and the rest kept.
uint8_t to_lower(uint8_t c);
std::string to_lower(std::string_view s);

}  // namespace zv
