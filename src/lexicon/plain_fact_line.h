#pragma once
// The usual lines of the lexicon file, taken in one pass each: inline, for
// the loader's loop over millions of them (and for parse_fact_line's start),
// so that no call and no result in memory stands between a line and the
// next. Only the loader and fact_line.cpp include this.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "lexicon/word_class.h"

namespace zv {

// The usual line at `p`, taken whole in one pass: a class name, "(" and a
// double quote, a word without backslashes, carriage returns or line feeds,
// a double quote and ")", then CR LF or LF. Anything else (an escape, text
// after the fact, a bad line, a line that runs up to `end`) gives a result
// with next == nullptr, and is for parse_fact_line. Reads no byte at or
// past `end`.
struct plain_fact_line {
  const char* next = nullptr;  // the byte after the line feed
  word_class cls = word_class::sust;
  std::string_view word;    // in the line
  std::size_t length = 0;   // the line's bytes before its line end
  bool high_bytes = false;  // the word has bytes above 0x7F
  bool backslash = false;   // (next == nullptr) the word has a backslash
};

// The same line with backslashes in its word, which is unescaped into
// `scratch` as parse_fact_line does it: anything else about the line (a
// carriage return or line feed in the word or after a backslash, text
// after the fact, a bad line, a line that runs up to `end`) gives next ==
// nullptr, for parse_fact_line.
plain_fact_line parse_escaped_fact_line(const char* p, const char* end, std::string& scratch);

namespace plain_line {

// A good line's start for each class: its first eight characters (the
// class name, "(" and a double quote, cut at eight) as a little-endian
// word, the mask of those it has, and its whole length.
struct line_start {
  uint64_t text = 0, mask = 0;
  std::size_t length = 0;
};

inline constexpr std::array<line_start, word_class_count> line_starts = [] {
  std::array<line_start, word_class_count> all{};
  for (const word_class k : all_word_classes) {
    const std::string_view name = class_name(k);
    line_start& s = all[static_cast<std::size_t>(k)];
    s.length = name.size() + 2;
    for (std::size_t i = 0; i < s.length && i < 8; ++i) {
      const char c = i < name.size() ? name[i] : i == name.size() ? '(' : '"';
      s.text |= uint64_t{static_cast<unsigned char>(c)} << (8 * i);
      s.mask |= uint64_t{0xFF} << (8 * i);
    }
  }
  return all;
}();

// No class to try first.
inline constexpr auto no_guess = static_cast<word_class>(word_class_count);

// The length of the line's start when it is a class name, "(" and a double
// quote, as good lines begin, with the class in `c`; else 0. One compare of
// the first eight characters against the start of `guess`, then against
// the starts that their first letter allows.

[[gnu::always_inline]] inline std::size_t good_start(std::string_view line, word_class& c,
                                                     word_class guess = no_guess) {
  if (line.size() < 9) return 0;
  uint64_t x;
  std::memcpy(&x, line.data(), 8);
  if constexpr (std::endian::native != std::endian::little) x = __builtin_bswap64(x);
  const auto try_class = [&](word_class k) {
    const line_start& s = line_starts[static_cast<std::size_t>(k)];
    // "conjunc(" fills the eight; its double quote is the ninth character.
    if ((x & s.mask) != s.text || (s.length > 8 && line[8] != '"')) return std::size_t{0};
    c = k;
    return s.length;
  };
  // A file's lines usually come class by class: the class of the line
  // before, when the caller has one, first. No two starts match one line,
  // so the order in which they are tried changes nothing.
  if (guess != no_guess) {
    const std::size_t l = try_class(guess);
    if (l) return l;
  }
  switch (line[0]) {
    case 's':
      return try_class(word_class::sust);
    case 'v':
      return try_class(word_class::verb);
    case 'a': {
      const std::size_t l = try_class(word_class::adj);
      if (l) return l;
      const std::size_t m = try_class(word_class::art);
      return m ? m : try_class(word_class::adv);
    }
    case 'p': {
      const std::size_t l = try_class(word_class::propio);
      if (l) return l;
      const std::size_t m = try_class(word_class::pronom);
      return m ? m : try_class(word_class::prepos);
    }
    case 'r':
      return try_class(word_class::rel);
    case 'c':
      return try_class(word_class::conjunc);
    default:
      return 0;
  }
}

}  // namespace plain_line

// `guess`: the class to try first (the line before's).
[[gnu::always_inline]] inline plain_fact_line parse_plain_fact_line(
    const char* p, const char* end, word_class guess = plain_line::no_guess) {
  plain_fact_line result;
  const auto left = static_cast<std::size_t>(end - p);
  // The start is read eight bytes at a time: nine at least.
  const std::size_t start = plain_line::good_start({p, left < 16 ? left : 16}, result.cls, guess);
  if (start == 0) return result;
  const char* q = p + start;
  unsigned high = 0;
#if defined(__SSE2__)
  // Vector registers for the first double quote, backslash, carriage
  // return or line feed; what the word holds above 0x7F is noted on the way.
  const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\'),
                cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
  const auto stops = [&](__m128i x) {
    return static_cast<unsigned>(_mm_movemask_epi8(
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, quote), _mm_cmpeq_epi8(x, backslash)),
                     _mm_or_si128(_mm_cmpeq_epi8(x, cr), _mm_cmpeq_epi8(x, lf)))));
  };
  // Thirty-two at once first: most words end within them, and then with
  // one branch, whatever their length; longer ones go on sixteen at a time.
  bool found = false;
  if (end - q >= 32) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 16));
    const uint32_t hits = stops(x) | stops(y) << 16;
    const uint32_t highs = static_cast<unsigned>(_mm_movemask_epi8(x)) |
                           static_cast<unsigned>(_mm_movemask_epi8(y)) << 16;
    found = hits != 0;
    const int at = found ? std::countr_zero(hits) : 32;
    high = found ? highs & ((uint32_t{1} << at) - 1) : highs;
    q += at;
  }
  for (; !found; q += 16) {
    if (end - q < 16) return result;
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
    const unsigned hits = stops(x);
    const auto highs = static_cast<unsigned>(_mm_movemask_epi8(x));
    if (hits != 0) {
      const int at = std::countr_zero(hits);
      high |= highs & ((1u << at) - 1);
      q += at;
      break;
    }
    high |= highs;
  }
#else
  for (;; ++q) {
    if (q == end) return result;
    const char ch = *q;
    if (ch == '"' || ch == '\\' || ch == '\r' || ch == '\n') break;
    high |= static_cast<unsigned char>(ch) & 0x80u;
  }
#endif
  result.backslash = *q == '\\';
  // The double quote, ")" and the line end, two bytes at a time.
  if (end - q < 4) return result;
  const auto two = [](const char* at) {
    uint16_t v;
    std::memcpy(&v, at, 2);
    return v;
  };
  const auto pair = [](char a, char b) {
    return static_cast<uint16_t>(std::endian::native == std::endian::little ? a | b << 8
                                                                            : b | a << 8);
  };
  if (two(q) != pair('"', ')')) return result;
  const char* next;
  if (q[2] == '\n')
    next = q + 3;
  else if (two(q + 2) == pair('\r', '\n'))
    next = q + 4;
  else
    return result;
  result.next = next;
  result.word = {p + start, static_cast<std::size_t>(q - (p + start))};
  result.length = static_cast<std::size_t>(q + 2 - p);
  result.high_bytes = high != 0;
  return result;
}

}  // namespace zv
