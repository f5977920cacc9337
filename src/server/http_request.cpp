/*
 * Turns the raw bytes of a request head into an http_request, or into the status and message of
 * the first rule that the head breaks. find_head_end tells where a head ends in a growing buffer,
 * check_partial_head applies the size limits to whatever has come so far, and parse_head reads a
 * whole head, running that same check first. Inside parse_head the headers are stored with
 * lower-case names before check_framing, header() and header_count() look at them, since those
 * compare names exactly. The helpers pass around views into the caller's text, and what ends up in
 * the request is copied. No state is kept between calls.
 */
#include "server/http_request.h"

#include <algorithm>

namespace zv {
namespace {

bool is_token_char(unsigned char c) {
  if (c >= '0' && c <= '9') return true;
  // Setting bit 0x20 maps 'A' (0x41) to 'a' (0x61), so one range test covers both cases; no byte
  // but a letter lands in that range.
  if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

bool is_token(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return is_token_char(static_cast<unsigned char>(c));
  });
}

bool is_control(unsigned char c) { return c < 0x20 || c == 0x7F; }

// Folds ASCII letters only and never asks the locale, so bytes from 0x80 up pass through
// unchanged.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Strips spaces and tabs but not CR, so a stray CR at the end of a header value is still there for
// the control check in parse_head to refuse.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The lines of a head, each without its LF and the CR before it.
std::vector<std::string_view> lines_of(std::string_view head) {
  std::vector<std::string_view> lines;
  while (!head.empty()) {
    const std::size_t end = head.find('\n');
    std::string_view line = head.substr(0, end);
    // A bare LF ends a line as well as CR LF does. Only one CR is dropped: in "a\r\r\n" the first
    // one stays in the line.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    head.remove_prefix(end + 1);
  }
  return lines;
}

// The result is always a tail of `buffer`, so the difference in size is the number of bytes
// skipped; find_head_end counts on that. A lone CR at the end is kept, as its LF may still be on
// the way.
std::string_view skip_leading_empty_lines(std::string_view buffer) {
  for (;;) {
    if (buffer.substr(0, 2) == "\r\n")
      buffer.remove_prefix(2);
    else if (buffer.substr(0, 1) == "\n")
      buffer.remove_prefix(1);
    else
      return buffer;
  }
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Comma-separated elements of a list header, each trimmed, empty ones left out.
std::vector<std::string_view> list_elements(std::string_view value) {
  std::vector<std::string_view> out;
  while (true) {
    const std::size_t comma = value.find(',');
    const std::string_view element = trim(value.substr(0, comma));
    if (!element.empty()) out.push_back(element);
    if (comma == std::string_view::npos) break;
    value.remove_prefix(comma + 1);
  }
  return out;
}

http_refusal refuse(int status, std::string message) { return {status, std::move(message)}; }

// The framing of the body, from Content-Length, Transfer-Encoding and
// Content-Encoding: what the body is, or why it cannot be read.
std::optional<http_refusal> check_framing(http_request& r) {
  // Any Transfer-Encoding is refused, even beside a Content-Length, so a body never has two
  // competing ways to find its end. "gzip, chunked" gives 411, "gzip" alone 501.
  if (r.header_count("transfer-encoding") > 0) {
    // A length is what this server reads a body by; chunked bodies are
    // turned away with the status that asks for one.
    for (const auto& [name, value] : r.headers)
      if (name == "transfer-encoding")
        for (const std::string_view coding : list_elements(value))
          if (lower(coding) == "chunked")
            return refuse(411, "cal Content-Length; aquest servidor no llegeix cossos a trossos");
    return refuse(501, "aquest servidor no coneix aquest Transfer-Encoding");
  }
  std::optional<std::string> length;
  for (const auto& [name, value] : r.headers) {
    if (name != "content-length") continue;
    const std::vector<std::string_view> elements = list_elements(value);
    if (elements.empty()) return refuse(400, "Content-Length ha de ser un nombre");
    // Repeated headers and lists inside one header go through the same comparison: "5, 05" is the
    // length 5, while "5, 6" is refused, whether it comes in one header or in two.
    for (const std::string_view element : elements) {
      if (element.find_first_not_of("0123456789") != std::string_view::npos)
        return refuse(400, "Content-Length ha de ser un nombre");
      // Leading zeros do not make another length.
      std::string digits(element.substr(std::min(element.find_first_not_of('0'), element.size())));
      // A value of zeros only, such as "000", has lost all its digits above and is the length 0.
      if (digits.empty()) digits = "0";
      if (length && *length != digits) return refuse(400, "hi ha dos Content-Length diferents");
      length = digits;
    }
  }
  // has_content_length tells an explicit length of 0 from no length at all, as content_length is 0
  // in both cases. std::stoull cannot throw here: it gets 1 to 19 digits, and the largest such
  // number fits in 64 bits.
  if (length) {
    r.has_content_length = true;
    // Past 19 digits it overflows; any such length is far over every limit.
    r.content_length = length->size() > 19 ? UINT64_MAX : std::stoull(*length);
  }
  for (const auto& [name, value] : r.headers)
    if (name == "content-encoding")
      for (const std::string_view coding : list_elements(value))
        if (lower(coding) != "identity")
          return refuse(415, "el cos ha d'anar sense comprimir (Content-Encoding)");
  return std::nullopt;
}

}  // namespace

// The view points into this request's headers, so it holds only while they are neither changed nor
// destroyed.
std::optional<std::string_view> http_request::header(std::string_view lower_name) const {
  for (const auto& [name, value] : headers)
    if (name == lower_name) return value;
  return std::nullopt;
}

std::size_t http_request::header_count(std::string_view lower_name) const {
  return static_cast<std::size_t>(std::count_if(
      headers.begin(), headers.end(), [&](const auto& h) { return h.first == lower_name; }));
}

std::optional<std::size_t> find_head_end(std::string_view buffer, std::size_t from) {
  // The empty lines before a request line do not end its head.
  const std::size_t skipped = buffer.size() - skip_leading_empty_lines(buffer).size();
  std::size_t at = std::max(from, skipped);
  // The line feed that ends the header before the empty line may be in
  // what was searched already.
  at = at >= 2 ? at - 2 : 0;
  // Stepping back must not reach into the leading empty lines. For "\n\nGET", skipped is 2 and the
  // step back gives 0, from where the two line feeds would pass for the end of a head at index 2.
  at = std::max(at, skipped);
  while (true) {
    const std::size_t lf = buffer.find('\n', at);
    if (lf == std::string_view::npos) return std::nullopt;
    // The head ends at a line feed followed by an empty line, which may be LF or CR LF. In "GET /
    // HTTP/1.1\r\n\r\n" the first LF is at 15, CR and LF follow at 16 and 17, and the result is
    // 18.
    if (lf + 1 < buffer.size() && buffer[lf + 1] == '\n') return lf + 2;
    if (lf + 2 < buffer.size() && buffer[lf + 1] == '\r' && buffer[lf + 2] == '\n') return lf + 3;
    // Too few bytes follow this line feed to decide; the step back by two finds it again when the
    // search resumes with more.
    if (lf + 2 >= buffer.size()) return std::nullopt;
    at = lf + 1;
  }
}

std::optional<http_refusal> check_partial_head(std::string_view buffer,
                                               const http_head_limits& limits) {
  // Empty lines before the request line count too, or they could come without end.
  if (buffer.size() > limits.max_head)
    return refuse(431, "les capçaleres de la petició passen de " +
                           std::to_string(limits.max_head >> 10) + " KB");
  buffer = skip_leading_empty_lines(buffer);
  const std::size_t first_end = buffer.find('\n');
  // A request line without its LF yet is measured by what has come, so an endless one is refused
  // without waiting for its end.
  if (first_end == std::string_view::npos ? buffer.size() > limits.max_request_line
                                          : first_end > limits.max_request_line)
    return refuse(414, "l'adreça és massa llarga");
  if (static_cast<std::size_t>(std::count(buffer.begin(), buffer.end(), '\n')) >
      limits.max_headers + 1)
    return refuse(431, "la petició té més de 100 capçaleres");
  return std::nullopt;
}

// `out` must be a fresh request: headers are appended to it and its flags are not all reset. It is
// filled along the way, so after a refusal it holds the parts read until then.
std::optional<http_refusal> parse_head(std::string_view head, const http_head_limits& limits,
                                       http_request& out) {
  if (const auto partial = check_partial_head(head, limits)) return partial;
  const std::vector<std::string_view> lines = lines_of(skip_leading_empty_lines(head));
  if (lines.empty()) return refuse(400, "petició incorrecta");

  // METHOD SP TARGET SP HTTP/1.x, with single spaces.
  const std::string_view line = lines.front();
  const std::size_t first = line.find(' ');
  // In "GET / HTTP/1.1" the spaces are at 3 and 5, which makes the target the one byte at 4. With
  // two spaces after GET they are at 3 and 4, and the third one found after them refuses the line.
  const std::size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
  if (second == std::string_view::npos || line.find(' ', second + 1) != std::string_view::npos)
    return refuse(400, "la línia de la petició és incorrecta");
  // Stored before they are checked, so that a refusal for a bad method, target or version still
  // leaves them in `out`.
  out.method = std::string(line.substr(0, first));
  out.target = std::string(line.substr(first + 1, second - first - 1));
  const std::string_view version = line.substr(second + 1);
  if (!is_token(out.method)) return refuse(400, "el mètode és incorrecte");
  if (out.target.empty() || std::any_of(out.target.begin(), out.target.end(), [](char c) {
        return is_control(static_cast<unsigned char>(c));
      }))
    return refuse(400, "l'adreça és incorrecta");
  // The size is tested first because the tests after it index up to version[7]. A well-formed
  // version other than 1.x, such as HTTP/2.0, gets past this and is answered 505 below.
  if (version.size() != 8 || version.substr(0, 5) != "HTTP/" || version[6] != '.' ||
      version[5] < '0' || version[5] > '9' || version[7] < '0' || version[7] > '9')
    return refuse(400, "la versió d'HTTP és incorrecta");
  if (version[5] != '1') return refuse(505, "aquest servidor només parla HTTP/1.x");
  out.minor_version = version[7] - '0';

  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string_view h = lines[i];
    if (h.empty()) break;  // the empty line that ends the head
    // A line that goes on the one before (obs-fold) is refused, as is any
    // name that is no token: the server must never read another header
    // than the one that a proxy before it read.
    const std::size_t colon = h.find(':');
    if (colon == std::string_view::npos || !is_token(h.substr(0, colon)))
      return refuse(400, "una capçalera és incorrecta");
    const std::string_view value = trim(h.substr(colon + 1));
    // Lines were split at LF, so what this catches includes a CR or a NUL inside a value; a tab is
    // allowed there.
    if (std::any_of(value.begin(), value.end(),
                    [](char c) { return is_control(static_cast<unsigned char>(c)) && c != '\t'; }))
      return refuse(400, "una capçalera és incorrecta");
    out.headers.emplace_back(lower(h.substr(0, colon)), std::string(value));
  }

  if (out.minor_version >= 1 && out.header_count("host") != 1)
    return refuse(400, out.header_count("host") == 0 ? "falta la capçalera Host"
                                                     : "hi ha més d'una capçalera Host");
  if (out.minor_version == 0 && out.header_count("host") > 1)
    return refuse(400, "hi ha més d'una capçalera Host");
  if (const auto framing = check_framing(out)) return framing;

  // HTTP/1.1 starts as persistent and nothing below turns it back on, so one "close" settles it.
  // HTTP/1.0 starts as not persistent and needs "keep-alive".
  out.keep_alive = out.minor_version >= 1;
  for (const auto& [name, value] : out.headers) {
    if (name == "connection") {
      for (const std::string_view option : list_elements(value)) {
        const std::string o = lower(option);
        if (o == "close") out.keep_alive = false;
        if (o == "keep-alive" && out.minor_version == 0) out.keep_alive = true;
      }
    } else if (name == "expect") {
      if (lower(value) != "100-continue")
        return refuse(417, "aquest servidor només coneix Expect: 100-continue");
      // HTTP/1.0 leaves the flag false, though an unknown expectation is refused with 417 for it
      // too.
      out.expects_continue = out.minor_version >= 1;
    }
  }

  // The target is split before it is decoded, so a "%3F" in the path becomes a '?' in `path` and
  // does not start the query. An encoded "%2F" can be told from a real '/' only in raw_path.
  const std::size_t question = out.target.find('?');
  out.raw_path = out.target.substr(0, question);
  out.query = question == std::string::npos ? "" : out.target.substr(question + 1);
  out.path = percent_decode(out.raw_path, false);
  return std::nullopt;
}

std::string percent_decode(std::string_view text, bool plus_is_space) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // The bound keeps both digits inside the text: "%41" gives 4 * 16 + 1 = 65, 'A', while a final
    // "%4" is copied as it is. Output is not decoded again, so "%2541" becomes "%41".
    if (c == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
        hex_value(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else if (c == '+' && plus_is_space) {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

// Pairs are split first and decoded after, so "%26" and "%3D" stay part of a name or value. The
// multimap orders the pairs by name; those with the same name keep the order they were sent in.
std::multimap<std::string, std::string> parse_query(std::string_view query) {
  std::multimap<std::string, std::string> out;
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    if (!pair.empty()) {
      // Only the first '=' separates: "a=b=c" is the name "a" with the value "b=c".
      const std::size_t eq = pair.find('=');
      out.emplace(percent_decode(pair.substr(0, eq), true),
                  eq == std::string_view::npos ? "" : percent_decode(pair.substr(eq + 1), true));
    }
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return out;
}

// Only the elements are put in lower case, so a `lower_token` with a capital letter would never
// match.
bool list_has_token(std::string_view value, std::string_view lower_token) {
  for (const std::string_view element : list_elements(value))
    if (lower(element) == lower_token) return true;
  return false;
}

std::string escape_for_log(std::string_view text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    // Unsigned, so that a byte from 0x80 up gives indexes 0 to 15 into `hex`: 0xE9 becomes "\xE9".
    const auto c = static_cast<unsigned char>(ch);
    // A space is escaped too, as \x20, so the result never splits a field in a line separated by
    // spaces. Escaping the backslash keeps a literal "\x0A" in the text distinct from an escaped
    // line feed.
    if (c > 0x20 && c < 0x7F && c != '\\') {
      out += ch;
    } else {
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 0xF];
    }
  }
  return out;
}

}  // namespace zv
