#pragma once
// The screen, window and keyboard services on the 80 x 25 screen model.
// Windows are numbered, stacked, one of them active; each keeps its own
// current attribute and cursor. Positions are (row, column) inside the
// window's frame, counted from 0. Errors are numbered run-time errors.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "grid/canvas.h"
#include "grid/screen.h"
#include "terminal/terminal.h"

namespace zv {

class console : public canvas {
 public:
  explicit console(terminal& t);
  ~console() override;

  const screen& cells() const { return screen_; }
  terminal& term() { return terminal_; }

  // Windows.
  void open_window(int number, uint8_t screen_attr, uint8_t frame_attr, std::string_view title,
                   int row, int column, int height, int width);
  void remove_window();
  void remove_window(int number);
  void shift_window(int number);
  int active_window() const;
  void clear_window();
  void set_window_attr(uint8_t attribute);
  uint8_t window_attr() const;
  // Size of the active window's text area.
  int window_rows() const;
  int window_columns() const;
  // Screen position of the active window's text area.
  int window_top() const;
  int window_left() const;

  // Writing at the cursor in the current attribute: a line feed starts a
  // new line, the right edge wraps, the bottom row scrolls the window up.
  void set_cursor(int row, int column);
  int cursor_row() const;
  int cursor_column() const;
  void write_text(std::string_view text);
  void write_char(uint8_t character);
  void write_int(long value);
  void write_real(double value);
  void new_line();

  // Cell fields: each keeps the other half of every cell and the cursor;
  // a position outside the window is error 1001.
  void field_text(int row, int column, int length, std::string_view text);
  void field_attr(int row, int column, int length, uint8_t attribute);
  void put_cell_char(int row, int column, uint8_t character) override;
  void put_cell_attr(int row, int column, uint8_t attribute) override;

  // Keyboard. read_char shows the screen, then waits: an ordinary
  // character, or 0 and then a scan code for an extended key; it fails
  // (nullopt) on Ctrl-Z.
  std::optional<uint8_t> read_char();
  void beep();

 private:
  struct window;
  window& active();
  const window& active() const;
  window* find(int number);
  void draw_frame(const window& w);
  void save_image(window& w);
  void scroll_up(window& w);
  void advance_line(window& w);

  terminal& terminal_;
  screen screen_;
  std::vector<std::unique_ptr<window>> windows_;  // in opening order
  window* active_ = nullptr;
  bool pending_scan_code_ = false;
};

}  // namespace zv
