/*
 * Keeps a stack of text windows on one character screen and reads keys for them. Drawing and
 * writing change only the screen in memory; read_char() shows it on the terminal just before it
 * waits for a key. Output goes to the active window, with positions relative to the area inside
 * its frame. Windows are kept in the order they were opened, and remove_window() relies on that
 * order to restore what lay beneath. Window 0 is never removed, so there is always an active
 * window.
 */
#include "terminal/console.h"

#include <algorithm>
#include <cstdio>

#include "base/errors.h"

namespace zv {

// A window remembers what lay under it (to put back when it goes) and its
// own image from when it was last active (to draw back when it is shifted
// to again, so a window that another one covered comes back whole).
struct console::window {
  int number = 0;
  // The attribute the window was opened with; attr below is the one now used for writing, and
  // starts out the same.
  uint8_t screen_attr = 0x07;
  // 0 means no frame, and the whole rectangle is then free for text.
  uint8_t frame_attr = 0;
  std::string title;
  // The outer rectangle, frame included, in screen coordinates. The defaults make window 0 cover
  // the whole screen.
  int row = 0, column = 0, height = screen_rows, width = screen_columns;
  uint8_t attr = 0x07;
  // Relative to the inner area, and kept inside it: set_cursor() checks, and advance_line() wraps
  // and scrolls.
  int cursor_row = 0, cursor_column = 0;
  int opened_from = 0;  // number of the window active when this one opened
  // Row by row, height * width cells; remove_window() computes its index from this layout.
  std::vector<cell> underlay;
  // Empty until the window is first left for another one.
  std::vector<cell> image;

  int frame() const { return frame_attr != 0 ? 1 : 0; }
  int inner_top() const { return row + frame(); }
  int inner_left() const { return column + frame(); }
  // The frame takes a line on both sides: a framed window of height 10 has 8 rows for text.
  int inner_rows() const { return height - 2 * frame(); }
  int inner_columns() const { return width - 2 * frame(); }
  bool covers(int r, int c) const {
    return r >= row && r < row + height && c >= column && c < column + width;
  }
};

namespace {

constexpr uint8_t kHorizontal = 0xC4, kVertical = 0xB3;
constexpr uint8_t kTopLeft = 0xDA, kTopRight = 0xBF, kBottomLeft = 0xC0, kBottomRight = 0xD9;

// Checks nothing; open_window() has made sure that a window's rectangle lies on the screen.
std::vector<cell> copy_rect(const screen& s, int row, int column, int height, int width) {
  std::vector<cell> out;
  out.reserve(static_cast<std::size_t>(height * width));
  for (int r = row; r < row + height; ++r)
    for (int c = column; c < column + width; ++c) out.push_back(s.at(r, c));
  return out;
}

// Expects the cells in the order copy_rect() gives, for a rectangle of the same size.
void paste_rect(screen& s, const std::vector<cell>& cells, int row, int column, int height,
                int width) {
  std::size_t i = 0;
  for (int r = row; r < row + height; ++r)
    for (int c = column; c < column + width; ++c) s.at(r, c) = cells[i++];
}

}  // namespace

console::console(terminal& t) : terminal_(t) {
  // Window 0 is the bare screen: what is left when every window is gone.
  auto base = std::make_unique<window>();
  // A plain pointer stays valid when the vector grows, because the windows themselves are held by
  // unique_ptr and do not move.
  active_ = base.get();
  windows_.push_back(std::move(base));
}

console::~console() = default;

console::window& console::active() { return *active_; }
const console::window& console::active() const { return *active_; }

console::window* console::find(int number) {
  for (auto& w : windows_)
    if (w->number == number) return w.get();
  return nullptr;
}

int console::active_window() const { return active_->number; }

void console::draw_frame(const window& w) {
  if (w.frame_attr == 0) return;
  const auto put = [&](int r, int c, uint8_t ch) { screen_.at(r, c) = cell{ch, w.frame_attr}; };
  const int bottom = w.row + w.height - 1, right = w.column + w.width - 1;
  for (int c = w.column + 1; c < right; ++c) {
    put(w.row, c, kHorizontal);
    put(bottom, c, kHorizontal);
  }
  for (int r = w.row + 1; r < bottom; ++r) {
    put(r, w.column, kVertical);
    put(r, right, kVertical);
  }
  put(w.row, w.column, kTopLeft);
  put(w.row, right, kTopRight);
  put(bottom, w.column, kBottomLeft);
  put(bottom, right, kBottomRight);
  // The title is cut to the width between the corners.
  const std::string title = w.title.substr(0, static_cast<std::size_t>(std::max(0, w.width - 2)));
  // Centres the title, with an odd blank going to the left. At width 10, a title of 4 starts at
  // column + 3 with 2 free cells on each side; one of 3 starts at column + 4, with 3 before it and
  // 2 after.
  const int start = w.column + 1 + (w.width - 1 - static_cast<int>(title.size())) / 2;
  for (std::size_t i = 0; i < title.size(); ++i)
    put(w.row, start + static_cast<int>(i), static_cast<uint8_t>(title[i]));
}

void console::save_image(window& w) {
  w.image = copy_rect(screen_, w.row, w.column, w.height, w.width);
}

// Both checks come before any change, so a refused window leaves the screen and the active window
// as they were.
void console::open_window(int number, uint8_t screen_attr, uint8_t frame_attr,
                          std::string_view title, int row, int column, int height, int width) {
  const int frame = frame_attr != 0 ? 1 : 0;
  // At least one cell must be left for text, so a framed window needs 3 by 3.
  if (row < 0 || column < 0 || height < 1 + 2 * frame || width < 1 + 2 * frame ||
      row + height > screen_rows || column + width > screen_columns)
    raise_error(error_code::window_too_large, "window does not fit the screen");
  if (number <= 0 || find(number) != nullptr)
    raise_error(error_code::window_too_large, "window number already open");
  // Has to happen before the new window is drawn, which may cover part of the active one.
  save_image(active());
  auto w = std::make_unique<window>();
  w->number = number;
  w->screen_attr = screen_attr;
  w->frame_attr = frame_attr;
  w->title = std::string(title);
  w->row = row;
  w->column = column;
  w->height = height;
  w->width = width;
  w->attr = screen_attr;
  // Read before active_ changes below; remove_window() uses it to find the way back.
  w->opened_from = active_->number;
  // Taken before the frame and the blanks overwrite these cells.
  w->underlay = copy_rect(screen_, row, column, height, width);
  active_ = w.get();
  windows_.push_back(std::move(w));
  draw_frame(active());
  clear_window();
}

void console::remove_window() { remove_window(active_->number); }

void console::remove_window(int number) {
  // The bare screen cannot be removed; asking for it does nothing.
  if (number == 0) return;
  const auto it = std::find_if(windows_.begin(), windows_.end(),
                               [&](const auto& w) { return w->number == number; });
  if (it == windows_.end()) raise_error(error_code::no_such_window, "no such window");
  window& gone = **it;
  // Put back what lay under it, except where windows opened later still
  // stand; those now cover what lay under it instead.
  for (int r = gone.row; r < gone.row + gone.height; ++r) {
    for (int c = gone.column; c < gone.column + gone.width; ++c) {
      const cell under =
          gone.underlay[static_cast<std::size_t>((r - gone.row) * gone.width + (c - gone.column))];
      bool covered = false;
      // The first later window over the cell is the one that lay directly on the removed one, so
      // it inherits the cell. Windows above that one hold its contents in their own underlay and
      // need no change.
      for (auto later = it + 1; later != windows_.end(); ++later) {
        window& l = **later;
        if (!l.covers(r, c)) continue;
        covered = true;
        l.underlay[static_cast<std::size_t>((r - l.row) * l.width + (c - l.column))] = under;
        break;
      }
      if (!covered) screen_.at(r, c) = under;
    }
  }
  // This and the number below are copied out first, since erase() destroys the window.
  const bool was_active = active_ == &gone;
  const int back_to = gone.opened_from;
  windows_.erase(it);
  if (!was_active) return;
  window* next = find(back_to);
  // The window that opened this one may be gone already; then the latest opened of those left
  // becomes active.
  active_ = next != nullptr ? next : windows_.back().get();
}

void console::shift_window(int number) {
  window* target = find(number);
  if (target == nullptr) raise_error(error_code::no_such_window, "no such window");
  // The active window's stored image may be older than the screen, so only its frame is drawn
  // again.
  if (target == active_) {
    draw_frame(*target);
    return;
  }
  // Saved before the target is pasted, because the two may overlap. The order of windows_ stays
  // that of opening.
  save_image(active());
  active_ = target;
  if (!target->image.empty())
    paste_rect(screen_, target->image, target->row, target->column, target->height, target->width);
  draw_frame(*target);
}

// Uses the current attr and leaves the frame alone; the cursor returns to the top left.
void console::clear_window() {
  window& w = active();
  for (int r = 0; r < w.inner_rows(); ++r)
    for (int c = 0; c < w.inner_columns(); ++c)
      screen_.at(w.inner_top() + r, w.inner_left() + c) = cell{' ', w.attr};
  w.cursor_row = 0;
  w.cursor_column = 0;
}

// Affects what is written from now on; cells already on the screen keep their attribute.
void console::set_window_attr(uint8_t attribute) { active().attr = attribute; }
uint8_t console::window_attr() const { return active().attr; }
int console::window_rows() const { return active().inner_rows(); }
int console::window_columns() const { return active().inner_columns(); }
int console::window_top() const { return active().inner_top(); }
int console::window_left() const { return active().inner_left(); }

// The range check is what lets write_char() index the screen without one of its own.
void console::set_cursor(int row, int column) {
  window& w = active();
  if (row < 0 || column < 0 || row >= w.inner_rows() || column >= w.inner_columns())
    raise_error(error_code::outside_window, "cursor outside the window");
  w.cursor_row = row;
  w.cursor_column = column;
}

int console::cursor_row() const { return active().cursor_row; }
int console::cursor_column() const { return active().cursor_column; }

// Rows are copied from the top down, so each is read before it is overwritten. With a single row
// nothing is copied and the row is just blanked.
void console::scroll_up(window& w) {
  for (int r = 1; r < w.inner_rows(); ++r)
    for (int c = 0; c < w.inner_columns(); ++c)
      screen_.at(w.inner_top() + r - 1, w.inner_left() + c) =
          screen_.at(w.inner_top() + r, w.inner_left() + c);
  for (int c = 0; c < w.inner_columns(); ++c)
    screen_.at(w.inner_top() + w.inner_rows() - 1, w.inner_left() + c) = cell{' ', w.attr};
}

void console::advance_line(window& w) {
  w.cursor_column = 0;
  if (++w.cursor_row >= w.inner_rows()) {
    // At the bottom the cursor stays on the last row and the text moves up instead.
    w.cursor_row = w.inner_rows() - 1;
    scroll_up(w);
  }
}

void console::write_char(uint8_t character) {
  window& w = active();
  // Only the line feed is a command; every other code, control codes included, is stored as a
  // character.
  if (character == '\n') {
    advance_line(w);
    return;
  }
  screen_.at(w.inner_top() + w.cursor_row, w.inner_left() + w.cursor_column) =
      cell{character, w.attr};
  // Wraps as soon as the last column is filled, so a character in the bottom right cell scrolls
  // the window at once.
  if (++w.cursor_column >= w.inner_columns()) advance_line(w);
}

void console::write_text(std::string_view text) {
  for (const char c : text) write_char(static_cast<uint8_t>(c));
}

void console::write_int(long value) { write_text(std::to_string(value)); }

void console::write_real(double value) {
  char buffer[64];
  // %g keeps six significant digits and drops trailing zeros: 0.5 gives 0.5, and 1234567 gives
  // 1.23457e+06.
  std::snprintf(buffer, sizeof buffer, "%g", value);
  write_text(buffer);
}

void console::new_line() { advance_line(active()); }

// Writes exactly length cells, cutting or padding the text: "abc" in a field of 5 gets two blanks.
// Attributes and the cursor stay as they are, and nothing wraps or scrolls.
void console::field_text(int row, int column, int length, std::string_view text) {
  const window& w = active();
  if (length < 0 || row < 0 || column < 0 || row >= w.inner_rows() ||
      column + length > w.inner_columns())
    raise_error(error_code::outside_window, "field outside the window");
  for (int i = 0; i < length; ++i) {
    const auto k = static_cast<std::size_t>(i);
    screen_.at(w.inner_top() + row, w.inner_left() + column + i).character =
        k < text.size() ? static_cast<uint8_t>(text[k]) : uint8_t{' '};
  }
}

// The counterpart of field_text(): it recolours the cells and keeps their characters.
void console::field_attr(int row, int column, int length, uint8_t attribute) {
  const window& w = active();
  if (length < 0 || row < 0 || column < 0 || row >= w.inner_rows() ||
      column + length > w.inner_columns())
    raise_error(error_code::outside_window, "field outside the window");
  for (int i = 0; i < length; ++i)
    screen_.at(w.inner_top() + row, w.inner_left() + column + i).attribute = attribute;
}

void console::put_cell_char(int row, int column, uint8_t character) {
  const window& w = active();
  if (row < 0 || column < 0 || row >= w.inner_rows() || column >= w.inner_columns())
    raise_error(error_code::outside_window, "cell outside the window");
  screen_.at(w.inner_top() + row, w.inner_left() + column).character = character;
}

void console::put_cell_attr(int row, int column, uint8_t attribute) {
  const window& w = active();
  if (row < 0 || column < 0 || row >= w.inner_rows() || column >= w.inner_columns())
    raise_error(error_code::outside_window, "cell outside the window");
  screen_.at(w.inner_top() + row, w.inner_left() + column).attribute = attribute;
}

// Gives one byte per call, so a key with a scan code takes two calls. nullopt means end of input.
std::optional<uint8_t> console::read_char() {
  const window& w = active();
  const int row = std::min(w.inner_top() + w.cursor_row, screen_rows - 1);
  const int column = std::min(w.inner_left() + w.cursor_column, screen_columns - 1);
  terminal_.present(screen_, row, column);
  const uint8_t code = terminal_.next_code();
  // The byte after a 0 is a scan code, never the Ctrl-Z that ends input.
  const bool scan_code = pending_scan_code_;
  // After 0 the next byte is taken as it comes: 0, 26 returns both, while 26 alone ends input. A
  // scan code that is itself 0 does not announce another.
  pending_scan_code_ = !scan_code && code == 0;
  if (!scan_code && code == 26) return std::nullopt;
  return code;
}

void console::beep() {
  // Forgets a 0 that was just read, so the next byte counts as the start of a new key.
  pending_scan_code_ = false;
  terminal_.beep();
}

}  // namespace zv
