#pragma once
// A terminal for tests: keys come from a script, and every screen the
// program shows at a key wait can be looked at. When the script runs out
// the next key wait throws script_exhausted, which ends the run.
#include <cstdint>
#include <deque>
#include <functional>
#include <string_view>
#include <vector>

#include "terminal/terminal.h"

namespace zv {

struct script_exhausted {};

class scripted_terminal : public terminal {
 public:
  // One keystroke each: a character, or an extended key (0 + scan code).
  scripted_terminal& type(std::string_view cp437_text);
  scripted_terminal& key(uint8_t character);
  scripted_terminal& extended(uint8_t scan_code);

  void present(const screen& s, int cursor_row, int cursor_column) override;
  uint8_t next_code() override;
  void beep() override;

  // The screen and cursor shown at the last key wait.
  const screen& shown() const { return shown_; }
  int cursor_row() const { return cursor_row_; }
  int cursor_column() const { return cursor_column_; }
  int beeps() const { return beeps_; }
  std::size_t keys_left() const { return strokes_.size(); }
  // Called with the screen at every key wait, before the key is taken.
  std::function<void(const screen&)> on_wait;

 private:
  std::deque<std::vector<uint8_t>> strokes_;
  std::vector<uint8_t> current_;  // the rest of the stroke being read
  screen shown_{};
  int cursor_row_ = 0, cursor_column_ = 0;
  int beeps_ = 0;
};

}  // namespace zv
