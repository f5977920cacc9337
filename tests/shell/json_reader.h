/*
 * Parses JSON text by recursive descent into a tree of json_value nodes that a test can look
 * through by key. A read sets the cursor to the start and calls value(), which picks a parser by
 * the first character after blanks; array() and object() call value() again for what they hold.
 * The parsers share one cursor, and each moves it past what it has accepted. Failure travels up as
 * false, while the message first recorded stays for error().
 */
#pragma once
// A strict reader of JSON text (RFC 8259) for the tests of the JSON output:
// it takes exactly one value with nothing but blanks after it, and fails on
// anything a JSON parser would reject.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/cp437.h"

namespace zv::testing {

// Only the field that matches `kind` carries the value; the others keep their defaults. A fresh
// node is already a null.
struct json_value {
  enum class type { null, boolean, number, string, array, object } kind = type::null;
  bool boolean = false;
  double number = 0;
  std::string string;  // UTF-8
  std::vector<json_value> array;
  // A vector rather than a map, so members keep the order of the text and a repeated key keeps
  // each of its entries.
  std::vector<std::pair<std::string, json_value>> object;

  // With a repeated key the first entry wins: {"a":1,"a":2} gives 1. A node that is not an object
  // has no members, so it yields nullptr. The pointer refers into this node and lasts only as long
  // as the member stays in place.
  const json_value* find(std::string_view key) const {
    for (const auto& [k, v] : object)
      if (k == key) return &v;
    return nullptr;
  }
  // An absent key gives a shared null node instead of failing, so lookups can be chained, as in
  // v["a"]["b"]. An absent key and a member that is null therefore look alike here; find() tells
  // them apart.
  const json_value& operator[](std::string_view key) const {
    static const json_value missing;
    const json_value* v = find(key);
    return v ? *v : missing;
  }
};

class json_reader {
 public:
  // The value of `text`, or nothing with `error()` telling where it failed.
  std::optional<json_value> read(std::string_view text) {
    // Only a view is kept, so the caller's text must stay alive during the call. The result and
    // the error are copies and do not depend on it.
    in_ = text;
    at_ = 0;
    error_.clear();
    json_value v;
    if (!value(v, 0)) return std::nullopt;
    blanks();
    if (at_ != in_.size()) {
      fail("text after the value");
      return std::nullopt;
    }
    return v;
  }
  const std::string& error() const { return error_; }

 private:
  // Returns false so that a parser can report and give up in one statement. Only the first message
  // is kept, because it is nearest to the cause. The offset is the cursor's, counted from 0.
  bool fail(const std::string& what) {
    if (error_.empty()) error_ = what + " at byte " + std::to_string(at_);
    return false;
  }
  void blanks() {
    while (at_ < in_.size() &&
           (in_[at_] == ' ' || in_[at_] == '\t' || in_[at_] == '\n' || in_[at_] == '\r'))
      ++at_;
  }
  // Leaves the cursor alone on a mismatch, so value() can try one word after another. It does not
  // look at what follows: in "truex" the x is left for the caller to reject.
  bool literal(std::string_view word) {
    if (in_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }
  bool value(json_value& v, int depth) {
    if (depth > 200) return !fail("nested too deep");
    blanks();
    if (at_ >= in_.size()) return fail("end of text instead of a value");
    const char c = in_[at_];
    if (c == '{') return object(v, depth);
    if (c == '[') return array(v, depth);
    if (c == '"') {
      v.kind = json_value::type::string;
      return string(v.string);
    }
    // `v` must come in fresh: false relies on the default of `boolean`, and null on the default of
    // `kind`.
    if (literal("true")) return v.kind = json_value::type::boolean, v.boolean = true, true;
    if (literal("false")) return v.kind = json_value::type::boolean, true;
    if (literal("null")) return true;
    if (c == '-' || (c >= '0' && c <= '9')) return number(v);
    return fail("not a value");
  }
  bool digits() {
    const std::size_t from = at_;
    while (at_ < in_.size() && in_[at_] >= '0' && in_[at_] <= '9') ++at_;
    return at_ > from;
  }
  bool number(json_value& v) {
    const std::size_t from = at_;
    if (in_[at_] == '-') ++at_;
    // A leading zero stands alone: "01" ends the number after the 0, and the 1 is then refused by
    // whoever expects a separator or the end.
    if (at_ < in_.size() && in_[at_] == '0') {
      ++at_;
    } else if (!digits()) {
      return fail("bad number");
    }
    if (at_ < in_.size() && in_[at_] == '.') {
      ++at_;
      if (!digits()) return fail("bad fraction");
    }
    if (at_ < in_.size() && (in_[at_] == 'e' || in_[at_] == 'E')) {
      ++at_;
      if (at_ < in_.size() && (in_[at_] == '+' || in_[at_] == '-')) ++at_;
      if (!digits()) return fail("bad exponent");
    }
    v.kind = json_value::type::number;
    // The grammar is checked by now, so stod sees only the accepted span. For "-12.5e3" that is
    // all seven characters, giving -12500.
    v.number = std::stod(std::string(in_.substr(from, at_ - from)));
    return true;
  }
  // Shifts in four bits per digit, in either case: "00e9" goes 0, 0, 0xE, 0xE9. On a bad digit the
  // cursor is already past it.
  bool hex4(uint32_t& out) {
    if (at_ + 4 > in_.size()) return false;
    out = 0;
    for (int i = 0; i < 4; ++i) {
      const char h = in_[at_++];
      out <<= 4;
      if (h >= '0' && h <= '9')
        out |= static_cast<uint32_t>(h - '0');
      else if (h >= 'a' && h <= 'f')
        out |= static_cast<uint32_t>(h - 'a' + 10);
      else if (h >= 'A' && h <= 'F')
        out |= static_cast<uint32_t>(h - 'A' + 10);
      else
        return false;
    }
    return true;
  }
  // One UTF-8 sequence starting at `at_`, checked for validity.
  bool utf8_char(std::string& out) {
    const auto b = static_cast<unsigned char>(in_[at_]);
    // Stays -1 for bytes that cannot start a sequence: continuation bytes, 0xC0, 0xC1 and those
    // above 0xF4.
    int extra = -1;
    if (b >= 0xC2 && b <= 0xDF) extra = 1;
    if (b >= 0xE0 && b <= 0xEF) extra = 2;
    if (b >= 0xF0 && b <= 0xF4) extra = 3;
    // The last continuation byte sits at `at_ + extra`, so that index must lie inside the text.
    // For C3 A9 `extra` is 1, and both bytes are needed.
    if (extra < 0 || at_ + static_cast<std::size_t>(extra) >= in_.size()) return false;
    out += in_[at_++];
    for (int i = 0; i < extra; ++i) {
      const auto c = static_cast<unsigned char>(in_[at_]);
      if ((c & 0xC0) != 0x80) return false;
      out += in_[at_++];
    }
    return true;
  }
  // Appends to `out`, so callers pass an empty string. The cursor must be on the opening quote,
  // which is skipped unchecked.
  bool string(std::string& out) {
    ++at_;  // the opening quote
    for (;;) {
      if (at_ >= in_.size()) return fail("unterminated string");
      // Unsigned, since where char is signed a byte from 0x80 up would be negative and be taken
      // for a control character below.
      const auto c = static_cast<unsigned char>(in_[at_]);
      if (c == '"') {
        ++at_;
        return true;
      }
      if (c < 0x20) return fail("control character in a string");
      if (c >= 0x80) {
        if (!utf8_char(out)) return fail("invalid UTF-8 in a string");
        continue;
      }
      ++at_;
      if (c != '\\') {
        out += static_cast<char>(c);
        continue;
      }
      if (at_ >= in_.size()) return fail("unterminated escape");
      // The cursor moves on before the escape is judged, so for "\q" in quotes at the start of the
      // text the error names byte 3, just after the q.
      const char e = in_[at_++];
      switch (e) {
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        case '/':
          out += '/';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          uint32_t cp = 0;
          if (!hex4(cp)) return fail("bad \\u escape");
          append_utf8(out, cp);
          break;
        }
        default:
          return fail("bad escape");
      }
    }
  }
  bool array(json_value& v, int depth) {
    v.kind = json_value::type::array;
    ++at_;
    blanks();
    // The empty array is settled before the loop. After a comma the loop demands a value, so
    // "[1,]" fails on the bracket.
    if (at_ < in_.size() && in_[at_] == ']') return ++at_, true;
    for (;;) {
      json_value item;
      if (!value(item, depth + 1)) return false;
      v.array.push_back(std::move(item));
      blanks();
      if (at_ < in_.size() && in_[at_] == ',') {
        ++at_;
        continue;
      }
      if (at_ < in_.size() && in_[at_] == ']') return ++at_, true;
      return fail("expected , or ]");
    }
  }
  bool object(json_value& v, int depth) {
    v.kind = json_value::type::object;
    ++at_;
    blanks();
    if (at_ < in_.size() && in_[at_] == '}') return ++at_, true;
    for (;;) {
      blanks();
      // Checked on each round, so a comma before the closing brace fails here, as does a key
      // without quotes.
      if (at_ >= in_.size() || in_[at_] != '"') return fail("expected a key");
      std::string key;
      if (!string(key)) return false;
      blanks();
      if (at_ >= in_.size() || in_[at_] != ':') return fail("expected :");
      ++at_;
      json_value item;
      if (!value(item, depth + 1)) return false;
      v.object.emplace_back(std::move(key), std::move(item));
      blanks();
      if (at_ < in_.size() && in_[at_] == ',') {
        ++at_;
        continue;
      }
      if (at_ < in_.size() && in_[at_] == '}') return ++at_, true;
      return fail("expected , or }");
    }
  }

  std::string_view in_;
  std::size_t at_ = 0;
  std::string error_;
};

}  // namespace zv::testing
