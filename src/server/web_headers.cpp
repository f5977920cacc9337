/*
 * Builds the Content-Security-Policy of a page from its own HTML, so that the browser accepts its
 * inline scripts and styles by their hashes. The policy collects the text of each script and style
 * element, and each text goes through SHA-256 and base64 to become a source. The hashes cover the
 * exact bytes between the tags, so the HTML must be sent just as it was when the policy was made.
 * No state is kept between calls.
 */
#include "server/web_headers.h"

#include <array>
#include <cstdint>
#include <vector>

namespace zv {
namespace {

// `n` must be 1 to 31: with 0 the left shift would be by 32 bits, which is undefined.
std::uint32_t rotate_right(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// SHA-256 (FIPS 180-4), for the hashes of the pages' inline code only.
std::array<std::uint8_t, 32> sha256(std::string_view text) {
  static constexpr std::uint32_t k[64] = {
      0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4,
      0xab1c5ed5, 0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe,
      0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f,
      0x4a7484aa, 0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7,
      0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc,
      0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b,
      0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116,
      0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
      0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7,
      0xc67178f2};
  std::uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                        0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  std::vector<std::uint8_t> data(text.begin(), text.end());
  const std::uint64_t bits = static_cast<std::uint64_t>(text.size()) * 8;
  // Padding makes whole blocks of 64 bytes: the 0x80, zeros, then eight bytes of length. A text of
  // 3 bytes fills one block; one of 56 has no room left for the length and takes two.
  data.push_back(0x80);
  while (data.size() % 64 != 56) data.push_back(0);
  // The length in bits, highest byte first, as it was before the padding.
  for (int i = 7; i >= 0; --i) data.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
  for (std::size_t block = 0; block < data.size(); block += 64) {
    std::uint32_t w[64];
    for (int i = 0; i < 16; ++i)
      w[i] = static_cast<std::uint32_t>(data[block + 4 * i]) << 24 |
             static_cast<std::uint32_t>(data[block + 4 * i + 1]) << 16 |
             static_cast<std::uint32_t>(data[block + 4 * i + 2]) << 8 | data[block + 4 * i + 3];
    // Each word needs earlier ones, up to 16 back, so they are filled in ascending order.
    for (int i = 16; i < 64; ++i) {
      const std::uint32_t s0 =
          rotate_right(w[i - 15], 7) ^ rotate_right(w[i - 15], 18) ^ (w[i - 15] >> 3);
      const std::uint32_t s1 =
          rotate_right(w[i - 2], 17) ^ rotate_right(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    // `x` is the eighth working variable, as `h` already names the state.
    std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], x = h[7];
    for (int i = 0; i < 64; ++i) {
      const std::uint32_t s1 = rotate_right(e, 6) ^ rotate_right(e, 11) ^ rotate_right(e, 25);
      const std::uint32_t choice = (e & f) ^ (~e & g);
      const std::uint32_t t1 = x + s1 + choice + k[i] + w[i];
      const std::uint32_t s0 = rotate_right(a, 2) ^ rotate_right(a, 13) ^ rotate_right(a, 22);
      const std::uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
      const std::uint32_t t2 = s0 + majority;
      // Shifted from the last to the first, so that each takes its neighbour's old value; `e` must
      // use `d` before `d` is overwritten.
      x = g;
      g = f;
      f = e;
      e = d + t1;
      d = c;
      c = b;
      b = a;
      a = t1 + t2;
    }
    h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e, h[5] += f, h[6] += g, h[7] += x;
  }
  std::array<std::uint8_t, 32> out{};
  // Highest byte of each word first: byte 5 is h[1] >> 16.
  for (int i = 0; i < 32; ++i) out[i] = static_cast<std::uint8_t>(h[i / 4] >> (24 - 8 * (i % 4)));
  return out;
}

std::string base64(const std::array<std::uint8_t, 32>& bytes) {
  static constexpr char digits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // 32 bytes make ten full groups and one of two bytes, so the result has 44 characters and ends
  // in one "=".
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::uint32_t n = static_cast<std::uint32_t>(bytes[i]) << 16 |
                            (i + 1 < bytes.size() ? bytes[i + 1] << 8 : 0) |
                            (i + 2 < bytes.size() ? bytes[i + 2] : 0);
    out += digits[(n >> 18) & 63];
    out += digits[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? digits[(n >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? digits[n & 63] : '=';
  }
  return out;
}

// The hash sources of every element `tag` of the page (its text between
// the opening tag, which has no attributes, and the closing one).
std::string hashes_of(std::string_view html, std::string_view tag) {
  const std::string open = "<" + std::string(tag) + ">", close = "</" + std::string(tag) + ">";
  std::string out;
  // The search goes on from the closing tag, so text inside an element is not taken for another
  // opening. An element that is never closed ends it.
  for (std::size_t at = html.find(open); at != std::string_view::npos; at = html.find(open, at)) {
    const std::size_t start = at + open.size(), end = html.find(close, start);
    if (end == std::string_view::npos) break;
    // The leading space lets the caller append the list straight to the directive's name.
    out += " '" + csp_hash_source(html.substr(start, end - start)) + "'";
    at = end;
  }
  // 'none' stands only alone, for a page without such elements.
  return out.empty() ? " 'none'" : out;
}

}  // namespace

std::string csp_hash_source(std::string_view text) { return "sha256-" + base64(sha256(text)); }

std::string page_security_policy(std::string_view html) {
  return "default-src 'none'; script-src" + hashes_of(html, "script") + "; style-src" +
         hashes_of(html, "style") +
         "; connect-src 'self'; img-src 'self'; base-uri 'none'; form-action 'self'; "
         "frame-ancestors 'none'";
}

}  // namespace zv
