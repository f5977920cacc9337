#pragma once
// The real terminal, through ncursesw. The screen model is shown on the
// terminal's alternate screen, cell by cell in code page 437's glyphs and
// the PC's 16 colours; keys come back as PC codes (terminal_keys.h). A
// terminal smaller than 80 x 25 shows a notice instead, and key waits go on
// until it is large enough.
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "grid/screen.h"
#include "terminal/terminal.h"
#include "terminal/terminal_input.h"
#include "terminal/terminal_keys.h"

namespace zv {

class ncurses_terminal : public terminal {
 public:
  struct options {
    const char* term_type = nullptr;  // nullptr: the TERM variable
    FILE* out = stdout;
    FILE* in = stdin;
  };

  // Takes over the terminal: raw mode, no echo, keypad, alternate screen.
  // Throws std::runtime_error when the terminal cannot be used.
  ncurses_terminal();
  explicit ncurses_terminal(const options& o);
  ~ncurses_terminal() override;
  ncurses_terminal(const ncurses_terminal&) = delete;
  ncurses_terminal& operator=(const ncurses_terminal&) = delete;

  void present(const screen& s, int cursor_row, int cursor_column) override;
  uint8_t next_code() override;
  void beep() override;

  // Gives the terminal back as it was; later calls do nothing.
  void close();

  // For signal handlers: gives back whichever terminal is open, with only
  // what is safe there (terminal_restore.h).
  static void restore_open_terminal();

  // How many colours the cells get: 16, 8 (bright as bold), or 0.
  int colours() const { return colours_; }
  // The PC key that an ncurses key code stands for, after the bindings
  // of this terminal's description (nullopt for unknown codes).
  std::optional<pc_key> key_for_code(int code) const;

 private:
  enum class arrival { bytes, nothing, interrupted };

  void check_size();
  void set_up_colours();
  void bind_keys();
  // Waits up to `timeout_ms` (-1: for ever) for bytes and reads all that
  // have come, in one read of a large block.
  arrival read_input(int timeout_ms);
  void read_keystroke();
  void push(pc_key k);
  void on_resize();
  bool too_small() const;
  void draw(bool whole);
  void draw_model(bool whole);
  void draw_notice();

  void* handle_ = nullptr;  // the ncurses SCREEN
  int out_fd_ = -1, in_fd_ = -1;
  int failed_reads_ = 0;     // reads in a row that gave nothing
  std::string clear_bytes_;  // without an alternate screen: clears the drawing
  int colours_ = 0;
  std::unordered_map<int, pc_key> codes_;
  std::unique_ptr<terminal_input> input_;
  std::vector<char> read_buffer_;
  std::deque<uint8_t> pending_;
  screen model_{};
  screen shown_{};
  bool have_model_ = false;
  bool shown_valid_ = false;  // shown_ is what the terminal holds
  bool notice_shown_ = false;
  int cursor_row_ = 0, cursor_column_ = 0;
};

}  // namespace zv
