#include "terminal/terminal_input.h"

#include "grid/cp437.h"

namespace zv {
namespace {

enum class utf8_state { whole, incomplete, invalid };

// Where the first bytes of a character in UTF-8 stand: decode_utf8's rules,
// told apart for a character that has not all come yet.
utf8_state utf8_state_of(std::string_view bytes, char32_t& cp) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  std::size_t length = 0;
  if ((lead & 0xE0) == 0xC0)
    length = 2;
  else if ((lead & 0xF0) == 0xE0)
    length = 3;
  else if ((lead & 0xF8) == 0xF0)
    length = 4;
  else
    return utf8_state::invalid;
  for (std::size_t k = 1; k < bytes.size(); ++k)
    if ((static_cast<unsigned char>(bytes[k]) & 0xC0) != 0x80) return utf8_state::invalid;
  if (bytes.size() < length) return utf8_state::incomplete;
  return decode_utf8(bytes, 0, cp) == length ? utf8_state::whole : utf8_state::invalid;
}

}  // namespace

key_sequence_table::key_sequence_table(const std::vector<std::pair<std::string, int>>& sequences) {
  for (const auto& [bytes, code] : sequences) {
    if (bytes.empty()) continue;
    keys_.emplace(bytes, code);
    first_[static_cast<unsigned char>(bytes[0])] = true;
    for (std::size_t n = 1; n < bytes.size(); ++n) starts_.insert(bytes.substr(0, n));
  }
}

// As ncurses walks its tree of sequences: a byte at a time, ending at the
// first whole sequence, so that a sequence that begins a longer one wins.
key_sequence_table::match key_sequence_table::find(std::string_view bytes) const {
  if (!first_[static_cast<unsigned char>(bytes[0])]) return {};
  std::string prefix;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    prefix += bytes[i];
    if (const auto found = keys_.find(prefix); found != keys_.end())
      return {match::kind::key, found->second, i + 1};
    if (!starts_.contains(prefix)) return {};
  }
  return {match::kind::partial, 0, bytes.size()};
}

terminal_input::terminal_input(key_sequence_table table, key_decoder decoder,
                               std::function<std::optional<pc_key>(int)> code_key)
    : table_(std::move(table)), decoder_(std::move(decoder)), code_key_(std::move(code_key)) {}

void terminal_input::add(std::string_view bytes) { bytes_.append(bytes); }

void terminal_input::decode(std::vector<pc_key>& out) {
  sequence_held_ = false;
  while (next_ < bytes_.size()) {
    const auto m = table_.find(std::string_view(bytes_).substr(next_));
    if (m.what == key_sequence_table::match::kind::partial) {
      sequence_held_ = true;
      break;
    }
    if (m.what == key_sequence_table::match::kind::key)
      take_key(m.code, out);
    else
      take_byte(static_cast<unsigned char>(bytes_[next_]), out);
    next_ += m.length;
  }
  bytes_.erase(0, next_);
  next_ = 0;
}

std::optional<int> terminal_input::patience_ms() const {
  if (sequence_held_) return escape_delay_ms;
  switch (decoder_.waiting()) {
    case key_decoder::wait::none:
      if (!character_.empty()) return -1;
      return std::nullopt;
    case key_decoder::wait::after_escape:
      // Only what has already arrived joins an Esc: a lone Esc answers at once.
      return 0;
    case key_decoder::wait::in_sequence:
      return split_sequence_wait_ms;
  }
  return std::nullopt;
}

void terminal_input::time_out(std::vector<pc_key>& out) {
  if (sequence_held_) {
    // The start of a sequence that did not come whole: its first byte is a
    // character of its own, and the rest is looked at again.
    sequence_held_ = false;
    take_byte(static_cast<unsigned char>(bytes_[0]), out);
    bytes_.erase(0, 1);
    return;
  }
  character_.clear();
  decoder_.flush(out);
}

void terminal_input::clear() {
  bytes_.clear();
  next_ = 0;
  sequence_held_ = false;
  character_.clear();
  decoder_.reset();
}

void terminal_input::take_key(int code, std::vector<pc_key>& out) {
  // A key in the middle of a character's bytes: the character is lost.
  character_.clear();
  decoder_.feed_key(code_key_(code).value_or(pc_key::extended(unnamed_scan)), out);
}

void terminal_input::take_byte(unsigned char b, std::vector<pc_key>& out) {
  if (character_.empty() && b < 0x80) {
    decoder_.feed(b, out);
    return;
  }
  character_ += static_cast<char>(b);
  char32_t cp = 0;
  switch (utf8_state_of(character_, cp)) {
    case utf8_state::whole:
      character_.clear();
      decoder_.feed(cp, out);
      return;
    case utf8_state::incomplete:
      return;
    case utf8_state::invalid: {
      // Not UTF-8: the first byte is dropped, and what followed it is
      // looked at again (decode_terminal_bytes drops it the same way).
      const std::string rest = character_.substr(1);
      character_.clear();
      for (const char c : rest) take_byte(static_cast<unsigned char>(c), out);
      return;
    }
  }
}

}  // namespace zv
