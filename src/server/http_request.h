#pragma once
// One HTTP/1.x request as the server reads it: the head is parsed whole,
// with strict limits, before any body is read; whatever the head lacks or
// holds wrongly is an error status at once, never a wait.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zv {

struct http_head_limits {
  std::size_t max_request_line = 8 * 1024;
  std::size_t max_head = 16 * 1024;  // the request line and every header
  std::size_t max_headers = 100;
};

struct http_request {
  std::string method;
  std::string target;     // as sent: the path and the query, still %-encoded
  std::string raw_path;   // the target up to '?', still %-encoded
  std::string path;       // raw_path %-decoded
  std::string query;      // after '?', still %-encoded
  int minor_version = 1;  // HTTP/1.minor_version
  // In the order sent; names in lower case.
  std::vector<std::pair<std::string, std::string>> headers;
  std::uint64_t content_length = 0;
  bool has_content_length = false;
  bool keep_alive = true;         // from the version and Connection
  bool expects_continue = false;  // Expect: 100-continue
  std::string body;

  // The first header of that name (in lower case), or nullopt.
  std::optional<std::string_view> header(std::string_view lower_name) const;
  std::size_t header_count(std::string_view lower_name) const;
};

// Where the head ends in `buffer` (the index just past its empty line), or
// nullopt when it is not all there yet. `from` is where the search may start
// (bytes before it were searched already). Empty lines before a request
// line are part of its head.
std::optional<std::size_t> find_head_end(std::string_view buffer, std::size_t from);

// A refusal: the status and the reason, in Catalan, for the answer's body.
struct http_refusal {
  int status = 0;
  std::string message;
};

// What an incomplete head already breaks (too long a request line, too
// many or too long headers), or nullopt while it may still be good.
std::optional<http_refusal> check_partial_head(std::string_view buffer,
                                               const http_head_limits& limits);

// Parses a whole head (up to and with its empty line) into `out`: nullopt
// when it is good, else why not. Good means well formed and framed so that
// the body's end is known: one Content-Length (or none), no
// Transfer-Encoding, no Content-Encoding but identity, and with HTTP/1.1
// one Host.
std::optional<http_refusal> parse_head(std::string_view head, const http_head_limits& limits,
                                       http_request& out);

// %XX decoded; with `plus_is_space`, '+' is a space (in a query). A '%' not
// followed by two hex digits stays as it is.
std::string percent_decode(std::string_view text, bool plus_is_space);

// The query's name=value pairs, decoded, in the order sent; a pair without
// '=' has an empty value; empty pairs are skipped.
std::multimap<std::string, std::string> parse_query(std::string_view query);

// Whether a header's comma-separated list (Connection, Upgrade) holds
// `lower_token`; its elements are compared in lower case.
bool list_has_token(std::string_view value, std::string_view lower_token);

// For a log line: printable ASCII as it is, every other byte (and '\')
// as \xHH, so one request can never write more than its own line.
std::string escape_for_log(std::string_view text);

}  // namespace zv
