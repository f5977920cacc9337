#pragma once
// Terminal bytes into PC keys, read from the terminal in bulk. Three steps,
// each as ncurses' wget_wch took them when it read the terminal a byte at a
// time: the key sequences of the terminal's description (ncurses' own table
// of them), where the first whole sequence on the way wins and a byte that
// leads to none is a character of its own; the bytes of one character in
// UTF-8; then the key decoder (key_decoder.h) for Esc before a key and for
// sequences that came in pieces. Nothing here touches a terminal: the caller
// reads, hands the bytes over, and when something is held back waits as long
// as patience_ms() says for more before calling time_out().
#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "terminal/key_decoder.h"
#include "terminal/terminal_keys.h"

namespace zv {

// Esc must be answered at once, but the rest of a key's sequence is waited
// for this long once its first bytes are in (what ncurses calls ESCDELAY,
// 1 s by default there). A terminal sends a whole sequence in one write, so 25 ms joins every
// sequence that a local terminal or tmux sends; over a slow remote link an
// arrow key may now and then split into Esc and letters, which is the price
// of an Esc that answers without a visible delay.
inline constexpr int escape_delay_ms = 25;

// How long the rest of a key's sequence may take once its "Esc [" is in,
// where the key decoder joins it: there a wait delays no lone Esc.
inline constexpr int split_sequence_wait_ms = 100;

// The byte sequences that a terminal's keys send, each with its ncurses key
// code, looked up as ncurses looks them up.
class key_sequence_table {
 public:
  explicit key_sequence_table(const std::vector<std::pair<std::string, int>>& sequences = {});

  struct match {
    enum class kind {
      byte,     // the first byte leads to no sequence: a character of its own
      key,      // the first `length` bytes are the sequence of key `code`
      partial,  // all the bytes are the start of a sequence: more may complete it
    };
    kind what = kind::byte;
    int code = 0;
    std::size_t length = 1;
  };
  // What the start of `bytes` (not empty) is.
  match find(std::string_view bytes) const;

 private:
  std::unordered_map<std::string, int> keys_;
  std::unordered_set<std::string> starts_;  // proper beginnings of the sequences
  std::array<bool, 256> first_{};           // bytes that begin a sequence
};

class terminal_input {
 public:
  // `code_key` gives the PC key of an ncurses key code (nullopt: a key the
  // PC never had).
  terminal_input(key_sequence_table table, key_decoder decoder,
                 std::function<std::optional<pc_key>(int)> code_key);

  // Bytes as read from the terminal.
  void add(std::string_view bytes);
  // Decodes every key that has come in whole, appending them to `out`; what
  // may still be the start of a key or a character is held back.
  void decode(std::vector<pc_key>& out);
  // How long to wait for more bytes before time_out(), after decode():
  // nullopt when nothing is held back, -1 for as long as it takes (part of
  // a character, which a terminal always sends whole).
  std::optional<int> patience_ms() const;
  // Nothing more came in time: what is held back is taken as it stands,
  // a step at a time (decode() and patience_ms() again after it).
  void time_out(std::vector<pc_key>& out);
  // Whether the key decoder holds nothing: keys decoded so far may go to
  // the program before the wait for what is held back.
  bool decoder_idle() const { return decoder_.waiting() == key_decoder::wait::none; }
  // Drops everything held back and not yet decoded.
  void clear();

 private:
  void take_byte(unsigned char b, std::vector<pc_key>& out);
  void take_key(int code, std::vector<pc_key>& out);

  key_sequence_table table_;
  key_decoder decoder_;
  std::function<std::optional<pc_key>(int)> code_key_;
  std::string bytes_;           // read and not yet decoded, from `next_` on
  std::size_t next_ = 0;        // while decoding: the first byte not yet decoded
  bool sequence_held_ = false;  // bytes_ are the start of a key's sequence
  std::string character_;       // the first bytes of a character in UTF-8
};

}  // namespace zv
