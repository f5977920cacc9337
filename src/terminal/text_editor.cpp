#include "terminal/text_editor.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "grid/cp437.h"
#include "terminal/key_reader.h"
#include "terminal/text_area.h"
#include "terminal/text_lines.h"

namespace zv {

namespace {

// Letters and digits, the code page 437 letters with accents, and the middle
// dot of "l·l", so that Ctrl-Left and Ctrl-Right step over Catalan words
// whole and stop at blanks, quotes, parentheses and apostrophes.
bool is_word_byte(char c) {
  const auto b = static_cast<uint8_t>(c);
  return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '_' ||
         (b >= 0x80 && b <= 0xA5) || b == 0xE1 || b == 0xFA;
}

bool is_typed_character(uint8_t c) { return c >= 32 && c != 127; }

enum class outcome { go_on, keep, drop };

// The text is held as its lines, and the screen shows only the rows in view,
// so a keystroke costs the same on a text of ten lines as on one of a
// hundred thousand; only Enter and the joins move the lines after them.
class editor {
 public:
  editor(console& con, std::string_view text) : con_(con), lines_(split_lines(text)), area_(con) {}

  outcome press(const key& k);
  void draw();
  std::string text() const { return join_lines(lines_); }

 private:
  std::string& current() { return lines_[line_]; }
  std::size_t last_line() const { return lines_.size() - 1; }
  int cursor_column() const { return display_column(lines_[line_], column_); }

  void horizontal_move_done() { goal_ = cursor_column(); }
  void to_goal() { column_ = index_at_column(current(), goal_); }
  void left();
  void right();
  void word_left();
  void word_right();
  void page_up();
  void page_down();
  void type(char c);
  void tab();
  void split();
  void backspace();
  void delete_forward();
  void scroll_to_cursor();

  console& con_;
  std::vector<std::string> lines_;
  std::size_t line_ = 0;    // the cursor's line
  std::size_t column_ = 0;  // the cursor's byte in its line, up to its length
  int goal_ = 0;            // the screen column that up and down aim for
  std::size_t top_ = 0;     // the first line in view
  int shift_ = 0;           // the first screen column in view
  bool insert_ = true;
  const text_area area_;
};

outcome editor::press(const key& k) {
  using kind = key::kind;
  switch (k.k) {
    case kind::fkey:
      if (k.n == 10) return outcome::keep;
      break;
    case kind::esc:
      return outcome::drop;
    case kind::left:
      left();
      break;
    case kind::right:
      right();
      break;
    case kind::up:
      if (line_ > 0) --line_, to_goal();
      break;
    case kind::down:
      if (line_ < last_line()) ++line_, to_goal();
      break;
    case kind::home:
      column_ = 0, horizontal_move_done();
      break;
    case kind::end:
      column_ = current().size(), horizontal_move_done();
      break;
    case kind::pgup:
      page_up();
      break;
    case kind::pgdn:
      page_down();
      break;
    case kind::ctrlhome:
      line_ = 0, column_ = 0, horizontal_move_done();
      break;
    case kind::ctrlend:
      line_ = last_line(), column_ = current().size(), horizontal_move_done();
      break;
    case kind::ctrlleft:
      word_left();
      break;
    case kind::ctrlright:
      word_right();
      break;
    case kind::cr:
      split();
      break;
    case kind::bdel:
      backspace();
      break;
    case kind::del:
      delete_forward();
      break;
    case kind::ins:
      insert_ = !insert_;
      break;
    case kind::tab:
      tab();
      break;
    case kind::char_:
      if (is_typed_character(k.ch)) type(static_cast<char>(k.ch));
      break;
    default:
      break;
  }
  scroll_to_cursor();
  return outcome::go_on;
}

void editor::left() {
  if (column_ > 0) {
    --column_;
  } else if (line_ > 0) {
    --line_;
    column_ = current().size();
  }
  horizontal_move_done();
}

void editor::right() {
  if (column_ < current().size()) {
    ++column_;
  } else if (line_ < last_line()) {
    ++line_;
    column_ = 0;
  }
  horizontal_move_done();
}

// A line's start and end are stops of their own, so that a word move never
// jumps over a line without showing where it ends.
void editor::word_left() {
  if (column_ == 0) {
    if (line_ > 0) --line_, column_ = current().size();
  } else {
    const std::string& s = current();
    while (column_ > 0 && !is_word_byte(s[column_ - 1])) --column_;
    while (column_ > 0 && is_word_byte(s[column_ - 1])) --column_;
  }
  horizontal_move_done();
}

void editor::word_right() {
  const std::string& s = current();
  if (column_ >= s.size()) {
    if (line_ < last_line()) ++line_, column_ = 0;
  } else {
    while (column_ < s.size() && is_word_byte(s[column_])) ++column_;
    while (column_ < s.size() && !is_word_byte(s[column_])) ++column_;
  }
  horizontal_move_done();
}

// A page moves the view and the cursor together, so the cursor keeps its
// row on the screen except where the text's start or end stops the view.
void editor::page_up() {
  const auto page = static_cast<std::size_t>(area_.rows);
  top_ = top_ > page ? top_ - page : 0;
  line_ = line_ > page ? line_ - page : 0;
  to_goal();
}

void editor::page_down() {
  const auto page = static_cast<std::size_t>(area_.rows);
  const std::size_t last_top = lines_.size() > page ? lines_.size() - page : 0;
  top_ = std::min(top_ + page, last_top);
  line_ = std::min(line_ + page, last_line());
  to_goal();
}

void editor::type(char c) {
  std::string& s = current();
  if (insert_ || column_ >= s.size())
    s.insert(column_, 1, c);
  else
    s[column_] = c;
  ++column_;
  horizontal_move_done();
}

// Tab types blanks up to the next tab stop, so the file gets no tab bytes
// that other programs might show at other widths.
void editor::tab() {
  do type(' ');
  while (cursor_column() % tab_width != 0);
}

void editor::split() {
  std::string tail = current().substr(column_);
  current().erase(column_);
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(line_ + 1), std::move(tail));
  ++line_;
  column_ = 0;
  horizontal_move_done();
}

void editor::backspace() {
  if (column_ > 0) {
    current().erase(--column_, 1);
  } else if (line_ > 0) {
    std::string joined = std::move(current());
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(line_));
    --line_;
    column_ = current().size();
    current() += joined;
  }
  horizontal_move_done();
}

void editor::delete_forward() {
  if (column_ < current().size()) {
    current().erase(column_, 1);
  } else if (line_ < last_line()) {
    current() += lines_[line_ + 1];
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(line_ + 1));
  }
  horizontal_move_done();
}

void editor::scroll_to_cursor() {
  const auto page = static_cast<std::size_t>(area_.rows);
  if (line_ < top_) top_ = line_;
  if (line_ >= top_ + page) top_ = line_ - page + 1;
  const int at = cursor_column();
  if (at < shift_) shift_ = at;
  if (at >= shift_ + area_.columns) shift_ = at - area_.columns + 1;
}

void editor::draw() {
  for (int r = 0; r < area_.rows; ++r) {
    const std::size_t i = top_ + static_cast<std::size_t>(r);
    std::string shown;
    if (i < lines_.size()) {
      const std::string& l = lines_[i];
      shown = l.find('\t') == std::string::npos ? l : expand_tabs(l);
      shown = static_cast<std::size_t>(shift_) < shown.size()
                  ? shown.substr(static_cast<std::size_t>(shift_),
                                 static_cast<std::size_t>(area_.columns))
                  : std::string();
    }
    area_.draw_row(con_, r, shown);
  }
  if (area_.has_status) {
    static const std::string line_word = " Línia "_cp;
    static const std::string keys = "F10 Acceptar  Esc Cancel·lar "_cp;
    const std::string left = line_word + std::to_string(line_ + 1) + "  Columna " +
                             std::to_string(cursor_column() + 1) + "  " +
                             (insert_ ? "Inserir" : "Sobreescriure");
    area_.draw_status(con_, left, keys);
  }
  con_.set_cursor(static_cast<int>(line_ - top_), cursor_column() - shift_);
}

}  // namespace

std::string edit_text(console& con, const std::string& text) {
  editor ed(con, text);
  outcome result = outcome::go_on;
  while (result == outcome::go_on) {
    ed.draw();
    // Ctrl-Z reads as no key at all and is passed over.
    if (const auto k = read_key(con)) result = ed.press(*k);
  }
  con.clear_window();
  return result == outcome::keep ? ed.text() : text;
}

}  // namespace zv
