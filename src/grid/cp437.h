#pragma once
// Code page 437: the program's own character set. Every string inside the
// program holds code page 437 bytes; conversion happens only at the edges
// (the terminal, text files written by modern editors, command-line output).
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zv {

// The Unicode code point that shows code page 437 byte `b` (control bytes
// map to their pictures: 0x01 is U+263A, 0x7F is U+2302).
char32_t cp437_to_unicode(uint8_t b);

// The code page 437 byte for a code point, or `fallback` when it has none.
// Control code points 0x00-0x1F and 0x7F map to themselves.
uint8_t unicode_to_cp437(char32_t cp, uint8_t fallback = '?');

// UTF-8 text to code page 437; a character that code page 437 lacks
// becomes "?". Invalid sequences give "?" per byte.
std::string utf8_to_cp437(std::string_view utf8);
// The same into `out`, whose old contents are replaced: a reader that
// converts line after line reuses one string.
void utf8_to_cp437(std::string_view utf8, std::string& out);
// The same written at `out`, which has room for utf8.size() bytes (the
// most it can take); gives the length written.
std::size_t utf8_to_cp437(std::string_view utf8, char* out);

// The code page 437 byte of every code point of two UTF-8 bytes (0x80 to
// 0x7FF), '?' where it has none, indexed by the five and six bits that the
// lead and the continuation byte carry (below 0x80, which only an overlong
// sequence would give, 0): the letters of Catalan words, converted line
// after line as a lexicon loads, without a lookup in the map each.
const std::array<uint8_t, 0x800>& two_byte_table();

// Code page 437 text to UTF-8. With `pictures` false, bytes below 0x20 and
// 0x7F stay control characters (line feeds stay line feeds).
std::string cp437_to_utf8(std::string_view cp437, bool pictures = false);

// Decodes the UTF-8 sequence at text[i] into `cp`: its length, or 0 when
// no valid sequence starts there (overlong, surrogate, cut short, ...).
std::size_t decode_utf8(std::string_view text, std::size_t i, char32_t& cp);

// Appends the UTF-8 encoding of a code point.
void append_utf8(std::string& out, char32_t cp);

// True when `bytes` is valid UTF-8 and holds at least one multi-byte sequence.
bool looks_like_utf8(std::string_view bytes);

// The mark that some editors put at the start of a UTF-8 file.
inline constexpr std::string_view utf8_byte_order_mark = "\xEF\xBB\xBF";

// The contents of a text file as code page 437: converted from UTF-8 when
// looks_like_utf8 holds (a leading byte-order mark dropped), otherwise
// taken as code page 437 already.
std::string decode_text_file(std::string_view bytes);

// A code page 437 string from a UTF-8 literal, for the program's own texts:
// "Estàs segur"_cp.
inline std::string operator""_cp(const char* text, std::size_t length) {
  return utf8_to_cp437(std::string_view(text, length));
}

}  // namespace zv
