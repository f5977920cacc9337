#pragma once
// The headers that every answer of the server carries for the browser's
// safety, and the content security policy of the pages: their inline
// styles and scripts are allowed by their SHA-256 hashes, and nothing else
// (no other origin, no framing).
#include <string>
#include <string_view>

namespace zv {

// "sha256-BASE64" of the text, as a CSP source names it.
std::string csp_hash_source(std::string_view text);

// The policy of a page: script-src and style-src by the hashes of its
// <script> and <style> elements, its requests to its own origin only.
std::string page_security_policy(std::string_view html);

// The policy of every other answer: nothing runs, nothing loads.
inline constexpr const char* api_security_policy = "default-src 'none'; frame-ancestors 'none'";

}  // namespace zv
