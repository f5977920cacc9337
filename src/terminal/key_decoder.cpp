#include "terminal/key_decoder.h"

#include "grid/cp437.h"
#include "terminal/pc_keys.h"

namespace zv {
namespace {

// What a character typed on its own gives; Esc never comes here.
void emit_character(char32_t c, std::vector<pc_key>& out) {
  if (const auto k = pc_key_for_character(c)) out.push_back(*k);
}

}  // namespace

std::unordered_map<std::string, pc_key> bound_sequences(
    const std::function<std::optional<std::string>(const std::string&)>& own) {
  std::unordered_map<std::string, pc_key> sequences;
  for (const key_binding& b : key_bindings()) {
    for (const std::string& s : b.sequences) sequences.emplace(s, b.key);
    if (own)
      if (const auto s = own(b.capability)) sequences.emplace(*s, b.key);
  }
  return sequences;
}

void key_decoder::feed(char32_t c, std::vector<pc_key>& out) {
  switch (state_) {
    case wait::none:
      if (c == pc::escape)
        state_ = wait::after_escape;
      else
        emit_character(c, out);
      return;
    case wait::after_escape:
      // Esc Esc is Esc, and the second one is looked at again on its own.
      if (c == pc::escape) {
        out.push_back(pc_key::character(pc::escape));
        return;
      }
      if (c == '[' || c == 'O') {
        state_ = wait::in_sequence;
        sequence_ = {'\033', static_cast<char>(c)};
        return;
      }
      // Terminals send Alt-x as Esc x in one write.
      state_ = wait::none;
      if (const auto k = pc_key_for_character(c))
        out.push_back(alt_of(*k));
      else
        out.push_back(pc_key::extended(unnamed_scan));
      return;
    case wait::in_sequence:
      if (c < 0x20 || c > 0x7E) {
        // Not part of a sequence: the next keystroke.
        finish_sequence(out);
        feed(c, out);
        return;
      }
      sequence_ += static_cast<char>(c);
      // SS3 sequences have one byte after the "O"; CSI ones end at 0x40-0x7E.
      if (sequence_[1] == 'O' || (c >= 0x40 && c <= 0x7E) ||
          sequence_.size() - 2 >= longest_sequence)
        finish_sequence(out);
      return;
  }
}

void key_decoder::feed_key(pc_key k, std::vector<pc_key>& out) {
  if (state_ == wait::after_escape) {
    state_ = wait::none;
    out.push_back(alt_of(k));
    return;
  }
  if (state_ == wait::in_sequence) finish_sequence(out);
  out.push_back(k);
}

void key_decoder::flush(std::vector<pc_key>& out) {
  if (state_ == wait::after_escape) out.push_back(pc_key::character(pc::escape));
  if (state_ == wait::in_sequence) finish_sequence(out);
  state_ = wait::none;
}

// Nothing after the "[" or "O" makes it Alt with that character after all;
// a sequence that no key is bound to is some key the PC never had.
void key_decoder::finish_sequence(std::vector<pc_key>& out) {
  state_ = wait::none;
  if (sequence_.size() == 2) {
    out.push_back(alt_of(pc_key::character(static_cast<uint8_t>(sequence_[1]))));
  } else {
    const auto found = sequences_.find(sequence_);
    out.push_back(found == sequences_.end() ? pc_key::extended(unnamed_scan) : found->second);
  }
  sequence_.clear();
}

std::vector<pc_key> decode_terminal_bytes(key_decoder& decoder, std::string_view bytes) {
  std::vector<pc_key> out;
  for (std::size_t i = 0; i < bytes.size();) {
    char32_t cp = 0;
    const std::size_t length = decode_utf8(bytes, i, cp);
    if (length == 0) {
      ++i;
      continue;
    }
    decoder.feed(cp, out);
    i += length;
  }
  decoder.flush(out);
  return out;
}

}  // namespace zv
