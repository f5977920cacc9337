#include "terminal/scripted_terminal.h"

namespace zv {

scripted_terminal& scripted_terminal::type(std::string_view cp437_text) {
  for (const char c : cp437_text) key(static_cast<uint8_t>(c));
  return *this;
}

scripted_terminal& scripted_terminal::key(uint8_t character) {
  strokes_.push_back({character});
  return *this;
}

scripted_terminal& scripted_terminal::extended(uint8_t scan_code) {
  strokes_.push_back({0, scan_code});
  return *this;
}

void scripted_terminal::present(const screen& s, int cursor_row, int cursor_column) {
  shown_ = s;
  cursor_row_ = cursor_row;
  cursor_column_ = cursor_column;
}

uint8_t scripted_terminal::next_code() {
  if (current_.empty()) {
    if (on_wait) on_wait(shown_);
    if (strokes_.empty()) throw script_exhausted{};
    current_ = std::move(strokes_.front());
    strokes_.pop_front();
  }
  const uint8_t code = current_.front();
  current_.erase(current_.begin());
  return code;
}

// Only the unread half of an extended key counts as typed ahead here: the
// rest of the script is what the user types next, not what was typed early.
void scripted_terminal::beep() {
  ++beeps_;
  current_.clear();
}

}  // namespace zv
