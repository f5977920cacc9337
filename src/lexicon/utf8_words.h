#pragma once
// The words of a UTF-8 lexicon file in code page 437, as the loader
// converts them. Every way gives what utf8_to_cp437 gives.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zv {

// The code page 437 letter of each pair of UTF-8 bytes, indexed by the
// pair as it stands in memory read as a little-endian 16-bit number and
// masked with 0x3F1F: the continuation's six bits, then the lead's five.
using pair_letters = std::array<uint8_t, 0x4000>;
const pair_letters& pair_letter_table();

// What utf8_pairs_to_cp437 gives for a word that is not ASCII and pairs.
inline constexpr std::size_t not_pairs = ~std::size_t{0};

// `word` in code page 437 into `out`, byte by byte: for a word that is
// ASCII and valid characters of two bytes, and no more than that (else
// not_pairs, and `out` holds anything). `out` has room for its bytes.
std::size_t utf8_pairs_to_cp437_bytewise(std::string_view word, char* out,
                                         const pair_letters& letters);

// The same sixteen bytes at a time, for a word with `readable` bytes from
// its start that may be read and `out` with room for its bytes and 32
// more: the words of a Catalan lexicon, converted and checked in one pass
// as the loader takes them. Each block is checked (every lead C2 to DF
// followed by a continuation byte, and no other continuation byte) and
// copied whole; then each letter is written in its lead's place and the
// rest of the block copied again one place further back. A letter cut by
// the block's end starts the next.
[[gnu::always_inline]] inline std::size_t utf8_pairs_to_cp437(std::string_view word,
                                                              std::size_t readable, char* out,
                                                              const pair_letters& letters) {
#if defined(__SSE2__)
  const auto* const in = reinterpret_cast<const unsigned char*>(word.data());
  const std::size_t n = word.size();
  if (readable < n + 32) return utf8_pairs_to_cp437_bytewise(word, out, letters);
  const auto load = [](const void* at) { return _mm_loadu_si128(static_cast<const __m128i*>(at)); };
  const auto mask = [](__m128i v) { return static_cast<unsigned>(_mm_movemask_epi8(v)); };
  // As signed bytes, E0 to FF (leads of longer characters) are above DF;
  // C0 and C1 would write a character of one byte in two.
  const __m128i longer_above = _mm_set1_epi8(static_cast<char>(0xDF)),
                even = _mm_set1_epi8(static_cast<char>(0xFE)),
                c0 = _mm_set1_epi8(static_cast<char>(0xC0));
  std::size_t i = 0;
  char* o = out;
  while (i < n) {
    const unsigned char* const s = in + i;
    const __m128i x = load(s);
    const std::size_t left = n - i;
    const unsigned within = left >= 16 ? 0xFFFFu : (1u << left) - 1;
    const unsigned high = mask(x) & within;
    // Bit 6 of each byte, moved to bit 7: set in leads, clear in
    // continuation bytes.
    const unsigned bit6 = mask(_mm_add_epi8(x, x));
    unsigned leads = high & bit6;
    const unsigned odd = high & mask(_mm_or_si128(_mm_cmpgt_epi8(x, longer_above),
                                                  _mm_cmpeq_epi8(_mm_and_si128(x, even), c0)));
    const unsigned follow = leads << 1;
    if ((odd | ((follow & within) ^ (high & ~bit6))) != 0) return not_pairs;
    std::size_t take = left < 16 ? left : 16;
    if (follow > within) {  // a lead at the block's last byte
      if (left <= 16) return not_pairs;
      take = 15;
      leads &= 0x7FFFu;
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), x);
    // d + k is where the byte at s + k goes once the letters before it are
    // written: one place further back for each.
    char* d = o;
    const auto put_letter = [&](std::size_t k) {
      uint16_t pair;
      std::memcpy(&pair, s + k, 2);
      d[k] = static_cast<char>(letters[pair & 0x3F1Fu]);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + k + 1), load(s + k + 2));
    };
    // The first three letters without a branch on how many there are (a
    // word's count of letters beyond ASCII is not to be guessed): a step
    // without a letter (its place the stop bit past the block) writes past
    // the block's output, where the next block or the room after the word
    // takes it.
    const uint64_t stop = uint64_t{1} << take;
    uint64_t ahead = leads;
    const auto step = [&] {
      put_letter(static_cast<std::size_t>(std::countr_zero(ahead | stop)));
      d -= ahead != 0;
      ahead &= ahead - 1;
    };
    step();
    step();
    step();
    for (; ahead != 0; ahead &= ahead - 1, --d)
      put_letter(static_cast<std::size_t>(std::countr_zero(ahead)));
    o = d + take;
    i += take;
  }
  return static_cast<std::size_t>(o - out);
#else
  (void)readable;
  return utf8_pairs_to_cp437_bytewise(word, out, letters);
#endif
}

}  // namespace zv
