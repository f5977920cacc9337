#include "lexicon/utf8_words.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// utf8_word_to_cp437 sixteen bytes at a time, for a word with `readable`
// bytes from its start that may be read and `out` with room for its
// bytes and 32 more. Each block is copied whole, then each letter of two
// bytes written in its place and the rest of the block copied again one
// place further back. A letter cut by the block's end starts the next.
std::size_t utf8_word_to_cp437_in_blocks(std::string_view word, std::size_t readable, char* out,
                                         const std::array<uint8_t, 0x800>& letters) {
#if defined(__SSE2__)
  const auto* in = reinterpret_cast<const unsigned char*>(word.data());
  const std::size_t n = word.size();
  if (readable < n + 32) return utf8_word_to_cp437(word, out);
  const auto load = [](const void* at) { return _mm_loadu_si128(static_cast<const __m128i*>(at)); };
  const __m128i below_longer = _mm_set1_epi8(static_cast<char>(0xDF));
  std::size_t i = 0, o = 0;
  while (i < n) {
    const __m128i x = load(in + i);
    const std::size_t valid = n - i < 16 ? n - i : 16;
    const unsigned within = valid == 16 ? 0xFFFFu : (1u << valid) - 1;
    const auto highs = static_cast<unsigned>(_mm_movemask_epi8(x)) & within;
    // Bit 6 of each byte, moved to bit 7: set in lead bytes.
    unsigned leads = highs & static_cast<unsigned>(_mm_movemask_epi8(_mm_add_epi8(x, x)));
    // As signed bytes, E0 to FF are above DF (-33): leads of longer characters.
    if ((highs & static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpgt_epi8(x, below_longer)))) != 0)
      return o + utf8_word_to_cp437(word.substr(i), out + o);
    std::size_t take = valid;
    if ((leads >> 15) != 0) {
      take = 15;
      leads &= 0x7FFFu;
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + o), x);
    std::size_t shift = 0;
    // The first three letters without a branch on how many there are (a
    // word's count of letters beyond ASCII is not to be guessed): a step
    // without a letter writes past the block's output, where the next block
    // or the room after the word takes it.
    for (int step = 0; step < 3; ++step) {
      const std::size_t k = leads != 0 ? static_cast<std::size_t>(std::countr_zero(leads)) : take;
      out[o + k - shift] =
          static_cast<char>(letters[((in[i + k] & 0x1Fu) << 6) | (in[i + k + 1] & 0x3Fu)]);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + o + k + 1 - shift), load(in + i + k + 2));
      shift += leads != 0;
      leads &= leads - 1;
    }
    for (; leads != 0; leads &= leads - 1, ++shift) {
      const auto k = static_cast<std::size_t>(std::countr_zero(leads));
      out[o + k - shift] =
          static_cast<char>(letters[((in[i + k] & 0x1Fu) << 6) | (in[i + k + 1] & 0x3Fu)]);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + o + k + 1 - shift), load(in + i + k + 2));
    }
    o += take - shift;
    i += take;
  }
  return o;
#else
  (void)readable;
  (void)letters;
  return utf8_word_to_cp437(word, out);
#endif
}

}  // namespace zv
