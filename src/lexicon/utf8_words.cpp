#include "lexicon/utf8_words.h"

#include <bit>
#include <cstring>

#include "grid/cp437.h"

namespace zv {
namespace {

// `n` bytes from `in` to `out`, in at most two fixed-size copies that
// read and write nothing outside: the runs of letters of a word are short.
void copy_short(char* out, const unsigned char* in, std::size_t n) {
  if (n >= 16) {
    std::memcpy(out, in, n);
  } else if (n >= 8) {
    std::memcpy(out, in, 8);
    std::memcpy(out + n - 8, in + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(out, in, 4);
    std::memcpy(out + n - 4, in + n - 4, 4);
  } else if (n > 0) {
    out[0] = static_cast<char>(in[0]);
    out[n / 2] = static_cast<char>(in[n / 2]);
    out[n - 1] = static_cast<char>(in[n - 1]);
  }
}

// The first byte above 0x7F from `i` on, or `n`: eight bytes at a time.
std::size_t next_high_byte(const unsigned char* in, std::size_t i, std::size_t n) {
  constexpr uint64_t highs = 0x8080808080808080ull;
  for (; i + 8 <= n; i += 8) {
    uint64_t x;
    std::memcpy(&x, in + i, 8);
    if ((x &= highs) != 0) {
      if constexpr (std::endian::native == std::endian::little)
        return i + static_cast<std::size_t>(std::countr_zero(x)) / 8;
      break;
    }
  }
  while (i < n && in[i] < 0x80) ++i;
  return i;
}

}  // namespace

// utf8_to_cp437 of a word of a file that is valid UTF-8 throughout. A
// Catalan word is runs of ASCII between letters of two bytes: each run
// is copied whole and each letter looked up; a longer character takes
// the general conversion for the rest of the word.
std::size_t utf8_word_to_cp437(std::string_view word, char* out) {
  const auto& letters = two_byte_table();
  const auto* in = reinterpret_cast<const unsigned char*>(word.data());
  const std::size_t n = word.size();
  std::size_t i = 0, o = 0;
  for (;;) {
    const std::size_t high = next_high_byte(in, i, n);
    copy_short(out + o, in + i, high - i);
    o += high - i;
    if (high == n) return o;
    const unsigned lead = in[high];
    if (lead >= 0xE0 || high + 1 == n) return o + utf8_to_cp437(word.substr(high), out + o);
    out[o++] = static_cast<char>(letters[((lead & 0x1Fu) << 6) | (in[high + 1] & 0x3Fu)]);
    i = high + 2;
  }
}

const pair_letters& pair_letter_table() {
  static const pair_letters table = [] {
    const auto& letters = two_byte_table();
    pair_letters t{};
    for (unsigned lead = 0; lead < 0x20; ++lead)
      for (unsigned continuation = 0; continuation < 0x40; ++continuation)
        t[continuation << 8 | lead] = letters[lead << 6 | continuation];
    return t;
  }();
  return table;
}

std::size_t utf8_pairs_to_cp437_bytewise(std::string_view word, char* out,
                                         const pair_letters& letters) {
  const auto* in = reinterpret_cast<const unsigned char*>(word.data());
  const std::size_t n = word.size();
  std::size_t o = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned lead = in[i];
    if (lead < 0x80) {
      out[o++] = static_cast<char>(lead);
      continue;
    }
    if (lead < 0xC2 || lead > 0xDF || i + 1 == n || (in[i + 1] & 0xC0u) != 0x80) return not_pairs;
    out[o++] = static_cast<char>(letters[(in[i + 1] & 0x3Fu) << 8 | (lead & 0x1Fu)]);
    ++i;
  }
  return o;
}

}  // namespace zv
