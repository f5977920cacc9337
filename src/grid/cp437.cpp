/*
 * Converts text between UTF-8 and code page 437 through one table, kGlyphs, and the reverse map
 * and two-byte table derived from it. Both derived tables are built on first use and do not change
 * afterwards. The utf8_to_cp437 overloads all end in the one that writes to a raw buffer, which
 * has fast paths for ASCII and two-byte characters and leaves the rest to decode_utf8.
 * decode_text_file first decides which of the two encodings a file has, then converts it if
 * needed.
 */
#include "grid/cp437.h"

#include <array>
#include <cstring>
#include <unordered_map>

namespace zv {
namespace {

// The glyph of every byte; 0x00 shows as a blank, the other control bytes
// as the pictures that the PC screen shows for them.
constexpr std::array<char32_t, 256> kGlyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642,
    0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020, 0x0021, 0x0022, 0x0023,
    0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B,
    0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053,
    0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B,
    0x006C, 0x006D, 0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302, 0x00C7, 0x00FC, 0x00E9, 0x00E2,
    0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2,
    0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566,
    0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0,
    0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x207F, 0x00B2, 0x25A0, 0x00A0};

const std::unordered_map<char32_t, uint8_t>& reverse_table() {
  static const auto table = [] {
    std::unordered_map<char32_t, uint8_t> t;
    for (int b = 0x20; b < 256; ++b)
      if (b != 0x7F) t.emplace(kGlyphs[b], static_cast<uint8_t>(b));
    // Byte 0 stays out, since its glyph U+0020 belongs to byte 0x20.
    for (int b = 1; b < 0x20; ++b) t.emplace(kGlyphs[b], static_cast<uint8_t>(b));
    t.emplace(kGlyphs[0x7F], uint8_t{0x7F});
    // Characters that code page 437 shows with another glyph.
    t.emplace(U'\u00DF', uint8_t{0xE1});  // sharp s shares the beta cell
    t.emplace(U'\u2219', uint8_t{0xF9});
    t.emplace(U'\u00B7', uint8_t{0xFA});  // the Catalan middle dot
    return t;
  }();
  return table;
}

}  // namespace

char32_t cp437_to_unicode(uint8_t b) { return kGlyphs[b]; }

// Needs i < text.size(), as the lead byte is read unchecked. `cp` may be changed even when the
// result is 0, so use it only after a nonzero length.
std::size_t decode_utf8(std::string_view text, std::size_t i, char32_t& cp) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  std::size_t length;
  char32_t min;
  if (lead < 0x80) {
    cp = lead;
    return 1;
  }
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    cp = lead & 0x1F;
    // The smallest code point that needs this length; a lower result is overlong, as with C0 AF,
    // which would give 0x2F.
    min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    cp = lead & 0x0F;
    min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    cp = lead & 0x07;
    min = 0x10000;
  } else
    return 0;
  if (i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  // Four bytes can carry up to 0x1FFFFF, so the upper bound needs its own test.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return length;
}

// Does not check `cp`, which must be a valid code point and no surrogate. U+00E0 gives C3 A0: 0xE0
// >> 6 is 3, and the low six bits are 0x20.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

uint8_t unicode_to_cp437(char32_t cp, uint8_t fallback) {
  // Controls bypass the map, so a line feed stays 0x0A; the picture U+263A is found in the map and
  // gives 0x01.
  if (cp < 0x20 || cp == 0x7F) return static_cast<uint8_t>(cp);
  if (cp < 0x7F) return static_cast<uint8_t>(cp);
  const auto& table = reverse_table();
  const auto found = table.find(cp);
  return found == table.end() ? fallback : found->second;
}

std::string utf8_to_cp437(std::string_view utf8) {
  std::string out;
  utf8_to_cp437(utf8, out);
  return out;
}

const std::array<uint8_t, 0x800>& two_byte_table() {
  static const auto table = [] {
    std::array<uint8_t, 0x800> t{};
    for (char32_t cp = 0x80; cp < 0x800; ++cp) t[cp] = unicode_to_cp437(cp);
    return t;
  }();
  return table;
}

void utf8_to_cp437(std::string_view utf8, std::string& out) {
  // Never longer than the UTF-8 text: one byte per character, or per
  // invalid byte.
  out.resize(utf8.size());
  out.resize(utf8_to_cp437(utf8, out.data()));
}

std::size_t utf8_to_cp437(std::string_view utf8, char* const start) {
  const auto& two_byte = two_byte_table();
  const auto* in = reinterpret_cast<const unsigned char*>(utf8.data());
  const std::size_t n = utf8.size();
  char* to = start;
  for (std::size_t i = 0; i < n;) {
    // Eight ASCII characters at once.
    if (i + 8 <= n) {
      uint64_t word;
      std::memcpy(&word, in + i, 8);
      // A byte with its high bit set is not ASCII. One such byte among the eight sends the loop to
      // the single-character steps below, after which eight are tried again.
      if ((word & 0x8080808080808080ull) == 0) {
        std::memcpy(to, &word, 8);
        to += 8;
        i += 8;
        continue;
      }
    }
    // C3 A0 takes the two-byte step: its index is (3 << 6) | 0x20 = 0xE0, which the table maps to
    // 0x85.
    const unsigned lead = in[i];
    if (lead < 0x80) {
      *to++ = static_cast<char>(lead);
      ++i;
      continue;
    }
    // A lead byte of two (C2 to DF: C0 and C1 would be overlong) and its
    // continuation byte.
    if (lead >= 0xC2 && lead <= 0xDF && i + 1 < n && (in[i + 1] & 0xC0) == 0x80) {
      *to++ = static_cast<char>(two_byte[((lead & 0x1Fu) << 6) | (in[i + 1] & 0x3Fu)]);
      i += 2;
      continue;
    }
    char32_t cp;
    const std::size_t length = decode_utf8(utf8, i, cp);
    if (length == 0) {
      *to++ = '?';
      ++i;
    } else {
      *to++ = static_cast<char>(unicode_to_cp437(cp));
      i += length;
    }
  }
  return static_cast<std::size_t>(to - start);
}

std::string cp437_to_utf8(std::string_view cp437, bool pictures) {
  std::string out;
  // A starting guess: a glyph can take three bytes, and the string then grows.
  out.reserve(cp437.size() * 2);
  for (const char c : cp437) {
    const auto b = static_cast<uint8_t>(c);
    if (!pictures && (b < 0x20 || b == 0x7F))
      out += c;
    else
      append_utf8(out, kGlyphs[b]);
  }
  return out;
}

bool looks_like_utf8(std::string_view bytes) {
  bool multi_byte = false;
  for (std::size_t i = 0; i < bytes.size();) {
    char32_t cp;
    const std::size_t length = decode_utf8(bytes, i, cp);
    if (length == 0) return false;
    multi_byte = multi_byte || length > 1;
    i += length;
  }
  return multi_byte;
}

std::string decode_text_file(std::string_view bytes) {
  // One invalid sequence is enough to have the whole file taken as code page 437. Plain ASCII
  // comes back unchanged here too, as it reads the same in both.
  if (!looks_like_utf8(bytes)) return std::string(bytes);
  // U+FEFF has no byte in code page 437 and would become a leading "?".
  if (bytes.starts_with(utf8_byte_order_mark)) bytes.remove_prefix(utf8_byte_order_mark.size());
  return utf8_to_cp437(bytes);
}

}  // namespace zv
