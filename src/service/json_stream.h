#pragma once
// A JSON writer that appends straight to a string, for the printer's
// JSON lines: the same bytes as nlohmann's dump() of the same values (no
// indentation, UTF-8 kept, invalid UTF-8 replaced by U+FFFD), without
// building the document first. Keys and values go in the order written;
// the writer puts the commas and colons, the caller the nesting.
#include <cstdint>
#include <string>
#include <string_view>

namespace zv {

// `utf8` as a JSON string, quotes included, escaped as nlohmann's dump
// escapes it with ensure_ascii off and error_handler_t::replace.
void append_json_string(std::string& out, std::string_view utf8);

class json_stream {
 public:
  explicit json_stream(std::string& out) : out_(out) {}

  json_stream& begin_object() {
    before_value();
    out_ += '{';
    first_ = true;
    return *this;
  }
  json_stream& end_object() {
    out_ += '}';
    first_ = false;
    return *this;
  }
  json_stream& begin_array() {
    before_value();
    out_ += '[';
    first_ = true;
    return *this;
  }
  json_stream& end_array() {
    out_ += ']';
    first_ = false;
    return *this;
  }
  // The key of the next value, in an object.
  json_stream& key(std::string_view k) {
    before_value();
    append_json_string(out_, k);
    out_ += ':';
    first_ = true;
    return *this;
  }
  json_stream& string(std::string_view utf8) {
    before_value();
    append_json_string(out_, utf8);
    return *this;
  }
  json_stream& number(std::int64_t n) {
    before_value();
    out_ += std::to_string(n);
    return *this;
  }
  json_stream& boolean(bool b) {
    before_value();
    out_ += b ? "true" : "false";
    return *this;
  }
  json_stream& null() {
    before_value();
    out_ += "null";
    return *this;
  }

 private:
  void before_value() {
    if (!first_) out_ += ',';
    first_ = false;
  }

  std::string& out_;
  bool first_ = true;  // nothing written yet at this level (or a key just was)
};

}  // namespace zv
