#include "lexicon/fact_line.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>

#include "lexicon/plain_fact_line.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zv {
namespace {

int clamp_count(std::size_t n) {
  constexpr auto most = static_cast<std::size_t>(std::numeric_limits<int>::max());
  return static_cast<int>(n < most ? n : most);
}

fact_line failure(int error, std::size_t consumed) {
  fact_line result;
  result.error = error;
  result.consumed = clamp_count(consumed);
  return result;
}

bool ends_class_name(char c) { return c == '(' || c == ')' || c == ',' || c == ']'; }

// class_from_name, by length first: every line of a file asks this, and
// within one length the comparisons are of a known size.
std::optional<word_class> class_named(std::string_view name) {
  switch (name.size()) {
    case 3:
      if (name == "art") return word_class::art;
      if (name == "adj") return word_class::adj;
      if (name == "adv") return word_class::adv;
      if (name == "rel") return word_class::rel;
      return std::nullopt;
    case 4:
      if (name == "sust") return word_class::sust;
      if (name == "verb") return word_class::verb;
      return std::nullopt;
    case 6:
      if (name == "propio") return word_class::propio;
      if (name == "pronom") return word_class::pronom;
      if (name == "prepos") return word_class::prepos;
      return std::nullopt;
    case 7:
      if (name == "conjunc") return word_class::conjunc;
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

// The first double quote or backslash from `p` on, or the line's length.
// Eight characters at a time: a byte of x is zero exactly where x ^ c has
// the character c, and (v - 0x01..) & ~v & 0x80.. marks the lowest zero
// byte of v exactly.
std::size_t find_quote_or_backslash(std::string_view line, std::size_t p) {
  constexpr uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
  const auto hits_in = [&](std::size_t at) {
    uint64_t x;
    std::memcpy(&x, line.data() + at, 8);
    const uint64_t q = x ^ (ones * '"'), b = x ^ (ones * '\\');
    return ((q - ones) & ~q & highs) | ((b - ones) & ~b & highs);
  };
  const std::size_t n = line.size();
  if constexpr (std::endian::native == std::endian::little) {
    const std::size_t from = p;
    for (; p + 8 <= n; p += 8)
      if (const uint64_t hits = hits_in(p))
        return p + static_cast<std::size_t>(std::countr_zero(hits)) / 8;
    // The rest in one load of the last eight characters, when they all lie
    // in the part searched: the ones before p hold no hit, so they cannot
    // disturb the marks above them.
    if (p < n && n >= from + 8) {
      const std::size_t at = n - 8;
      const uint64_t hits = hits_in(at) & (~uint64_t{0} << (8 * (p - at)));
      return hits ? at + static_cast<std::size_t>(std::countr_zero(hits)) / 8 : n;
    }
  }
  while (p < n && line[p] != '"' && line[p] != '\\') ++p;
  return p;
}

bool is_special(char ch) { return ch == '\n' || ch == '"' || ch == '\\' || ch == '\r'; }

// The first double quote, backslash, carriage return or line feed from `q`
// on, or `end`, eight bytes at a time; the high bits of the bytes before
// it are or-ed into `high`. In a word of a file, runs between them are long.
const char* next_special(const char* q, const char* end, unsigned& high) {
  constexpr uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
  // The lowest byte marked is the first zero byte: a false mark can only
  // stand above a true one.
  const auto zero_byte = [](uint64_t v) { return (v - ones) & ~v & highs; };
  uint64_t seen = 0;
  for (; end - q >= 8; q += 8) {
    uint64_t x;
    std::memcpy(&x, q, 8);
    if constexpr (std::endian::native != std::endian::little) x = __builtin_bswap64(x);
    const uint64_t stops = zero_byte(x ^ (ones * '\n')) | zero_byte(x ^ (ones * '\r')) |
                           zero_byte(x ^ (ones * '"')) | zero_byte(x ^ (ones * '\\'));
    if (stops != 0) {
      const int at = std::countr_zero(stops) / 8;
      const uint64_t before = seen | (x & ((uint64_t{1} << (8 * at)) - 1));
      high |= (before & highs) != 0 ? 0x80u : 0u;
      return q + at;
    }
    seen |= x;
  }
  high |= (seen & highs) != 0 ? 0x80u : 0u;
  for (; q != end && !is_special(*q); ++q) high |= static_cast<unsigned char>(*q) & 0x80u;
  return q;
}

// Whether a word holds a character that the file writes otherwise.
bool needs_escapes(std::string_view word) {
  const char* const end = word.data() + word.size();
  unsigned high = 0;
  return next_special(word.data(), end, high) != end;
}

}  // namespace

fact_line parse_fact_line(std::string_view line, std::string& scratch) {
  const std::size_t n = line.size();
  fact_line result;
  std::size_t p = plain_line::good_start(line, result.cls);
  if (p == 0) {
    // Not the usual start: read it step by step, as the errors count it.
    while (p < n && !ends_class_name(line[p])) ++p;
    const auto cls = class_named(line.substr(0, p));
    if (!cls) return failure(error_code::bad_class_name, p);
    if (p == n || line[p] != '(') return failure(error_code::no_opening_paren, p + 1);
    ++p;
    if (p == n || line[p] != '"') return failure(error_code::no_opening_quote, p);
    ++p;
    result.cls = *cls;
  }
  const std::size_t start = p;

  // Most words hold no backslash: then the word is the text up to the next
  // double quote, taken as it stands.
  p = find_quote_or_backslash(line, p);
  if (p == n || line[p] == '"') {
    result.word = line.substr(start, p - start);
  } else {
    p = start;
    scratch.clear();
    while (p < n && line[p] != '"') {
      if (line[p] == '\\' && p + 1 < n) {
        const char next = line[p + 1];
        if (next == 'n' || next == '\\' || next == '"') {
          scratch += next == 'n' ? '\n' : next;
          p += 2;
          continue;
        }
      }
      // A backslash before any other character stays a backslash, and the
      // character after it is read normally.
      scratch += line[p++];
    }
    result.word = scratch;
  }
  // A word left open at the end of the line: the reader stands at the line
  // end, which is where the ")" should have been, so it counts as the
  // character that should have been ")" at position n: n + 1 consumed, the
  // same count a line that ends right after the closing quote gives.
  if (p == n) return failure(error_code::no_closing_paren, n + 1);
  ++p;  // the closing double quote
  if (p == n || line[p] != ')') return failure(error_code::no_closing_paren, p + 1);
  // What follows is ignored; a save writes the fact alone, so the caller
  // is told when that is more than blanks.
  for (++p; p < n && !result.text_after; ++p) result.text_after = line[p] != ' ' && line[p] != '\t';
  return result;
}

plain_fact_line parse_escaped_fact_line(const char* p, const char* end, std::string& scratch) {
  plain_fact_line result;
  const auto left = static_cast<std::size_t>(end - p);
  const std::size_t start = plain_line::good_start({p, left < 16 ? left : 16}, result.cls);
  if (start == 0) return result;
  scratch.clear();
  unsigned high = 0;
  const char* q = p + start;
  // Run by run between the characters that end a run: the carriage
  // returns that the general reading would drop first are left to it.
  for (;;) {
    const char* const run = q;
    q = next_special(q, end, high);
    scratch.append(run, q);
    if (q == end || *q == '\r' || *q == '\n') return result;
    if (*q == '"') break;
    if (end - q > 1) {
      const char next = q[1];
      if (next == '\r' || next == '\n') return result;
      if (next == 'n' || next == '\\' || next == '"') {
        scratch += next == 'n' ? '\n' : next;
        q += 2;
        continue;
      }
    }
    // A backslash before any other character stays a backslash.
    scratch += *q++;
  }
  if (end - q < 3 || q[1] != ')') return result;
  if (q[2] == '\n')
    result.next = q + 3;
  else if (end - q >= 4 && q[2] == '\r' && q[3] == '\n')
    result.next = q + 4;
  else
    return result;
  result.word = scratch;
  result.length = static_cast<std::size_t>(q + 2 - p);
  result.high_bytes = high != 0;
  return result;
}

char* write_fact_line(char* out, word_class c, std::string_view word) {
  // Each name padded to eight characters with its "(" and double quote, so
  // that the start of a line is one fixed-size copy: fact_line_room leaves
  // room for it.
  static constexpr char starts[word_class_count][8] = {{'s', 'u', 's', 't', '(', '"'},
                                                       {'p', 'r', 'o', 'p', 'i', 'o', '(', '"'},
                                                       {'p', 'r', 'o', 'n', 'o', 'm', '(', '"'},
                                                       {'r', 'e', 'l', '(', '"'},
                                                       {'a', 'r', 't', '(', '"'},
                                                       {'a', 'd', 'j', '(', '"'},
                                                       {'a', 'd', 'v', '(', '"'},
                                                       {'c', 'o', 'n', 'j', 'u', 'n', 'c', '('},
                                                       {'p', 'r', 'e', 'p', 'o', 's', '(', '"'},
                                                       {'v', 'e', 'r', 'b', '(', '"'}};
  std::memcpy(out, starts[static_cast<int>(c)], 8);
  out += class_name(c).size() + 1;
  *out++ = '"';  // only "conjunc(" fills all eight
  if (!needs_escapes(word)) {
    if (!word.empty()) std::memcpy(out, word.data(), word.size());
    out += word.size();
  } else {
    // A carriage return becomes a blank: the file keeps them only at line ends.
    for (const char ch : word) {
      if (ch == '\r') {
        *out++ = ' ';
      } else if (is_special(ch)) {
        *out++ = '\\';
        *out++ = ch == '\n' ? 'n' : ch;
      } else {
        *out++ = ch;
      }
    }
  }
  std::memcpy(out, "\")\r\n", 4);
  return out + 4;
}

void append_fact_line(std::string& out, word_class c, std::string_view word) {
  const std::size_t used = out.size();
  out.resize(used + fact_line_room(c, word));
  out.resize(static_cast<std::size_t>(write_fact_line(out.data() + used, c, word) - out.data()));
}

}  // namespace zv
