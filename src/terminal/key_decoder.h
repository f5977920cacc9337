#pragma once
// The last step of key decoding, after the lookup in the table of key
// sequences that ncurses holds for the terminal (terminal_input.h): an Esc
// that could not be joined to a key's sequence, with what follows it. Esc
// before a key is Alt with that key; "Esc [" or "Esc O" whose rest came too
// late is read to its final byte and looked up among the sequences of the
// bound keys (terminal_keys.h, the one table of them). Fed one character or
// decoded key at a time, so that the caller decides how long to wait for the
// next one; nothing here touches a terminal.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "terminal/terminal_keys.h"

namespace zv {

// The byte sequences of every bound key (key_bindings()), each key's
// followed by the one that the terminal's description gives its terminfo
// name (`own`, when there is one); the first key bound to a sequence
// keeps it.
std::unordered_map<std::string, pc_key> bound_sequences(
    const std::function<std::optional<std::string>(const std::string& capability)>& own = {});

class key_decoder {
 public:
  explicit key_decoder(std::unordered_map<std::string, pc_key> sequences)
      : sequences_(std::move(sequences)) {}

  // What the decoder holds back until more comes or the wait ends.
  enum class wait {
    none,          // nothing: the next key may take as long as it likes
    after_escape,  // an Esc: only what has already arrived joins it
    in_sequence,   // "Esc [" or "Esc O" and perhaps more: the rest is due
  };
  wait waiting() const { return state_; }

  // A character, already decoded from UTF-8.
  void feed(char32_t c, std::vector<pc_key>& out);
  // A key whose whole sequence was found in the table (an ncurses key code's).
  void feed_key(pc_key k, std::vector<pc_key>& out);
  // Nothing more came in time: what is held back is given as it stands.
  void flush(std::vector<pc_key>& out);
  // Drops what is held back.
  void reset() {
    state_ = wait::none;
    sequence_.clear();
  }

  // The most bytes after "Esc [" or "Esc O" that one sequence may hold.
  static constexpr std::size_t longest_sequence = 16;

 private:
  void finish_sequence(std::vector<pc_key>& out);

  std::unordered_map<std::string, pc_key> sequences_;
  wait state_ = wait::none;
  std::string sequence_;  // from the Esc on, while in_sequence
};

// Decodes bytes as a terminal sends them (UTF-8) when every byte reaches
// the back end as a character of its own, and the input then pauses:
// invalid UTF-8 is dropped.
std::vector<pc_key> decode_terminal_bytes(key_decoder& decoder, std::string_view bytes);

}  // namespace zv
