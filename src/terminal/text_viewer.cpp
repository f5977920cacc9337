#include "terminal/text_viewer.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "grid/cp437.h"
#include "terminal/key_reader.h"
#include "terminal/text_area.h"
#include "terminal/text_lines.h"

namespace zv {

namespace {

// Nothing is edited here, so the tabs are turned into blanks once, when the
// text opens, and every later keystroke only copies the rows in view.
std::vector<std::string> viewed_lines(std::string_view text) {
  std::vector<std::string> lines = split_lines(text);
  // The line feed that ends the last line starts no line of its own, and
  // an empty text has no lines at all.
  if (lines.back().empty()) lines.pop_back();
  for (auto& l : lines)
    if (l.find('\t') != std::string::npos) l = expand_tabs(l);
  return lines;
}

class viewer {
 public:
  viewer(console& con, std::string_view text) : con_(con), lines_(viewed_lines(text)), area_(con) {}

  // False when the key leaves the viewer.
  bool press(const key& k);
  void draw();

 private:
  std::size_t page() const { return static_cast<std::size_t>(area_.rows); }
  std::size_t last_top() const { return lines_.size() > page() ? lines_.size() - page() : 0; }
  int widest_in_view() const;

  console& con_;
  std::vector<std::string> lines_;
  std::size_t top_ = 0;  // the first line in view
  int shift_ = 0;        // the first column in view
  const text_area area_;
};

int viewer::widest_in_view() const {
  std::size_t widest = 0;
  for (std::size_t i = top_; i < lines_.size() && i < top_ + page(); ++i)
    widest = std::max(widest, lines_[i].size());
  return static_cast<int>(widest);
}

bool viewer::press(const key& k) {
  using kind = key::kind;
  switch (k.k) {
    case kind::fkey:
      return k.n != 10;
    case kind::esc:
      return false;
    case kind::up:
      if (top_ > 0) --top_;
      break;
    case kind::down:
      top_ = std::min(top_ + 1, last_top());
      break;
    case kind::pgup:
      top_ = top_ > page() ? top_ - page() : 0;
      break;
    case kind::pgdn:
      top_ = std::min(top_ + page(), last_top());
      break;
    case kind::ctrlhome:
      top_ = 0, shift_ = 0;
      break;
    case kind::ctrlend:
      top_ = last_top(), shift_ = 0;
      break;
    case kind::left:
      if (shift_ > 0) --shift_;
      break;
    // Sideways scrolling stops once the widest line in view ends on the
    // screen, so the view never runs off into blanks only.
    case kind::right:
      if (shift_ + area_.columns < widest_in_view()) ++shift_;
      break;
    case kind::home:
      shift_ = 0;
      break;
    case kind::end:
      shift_ = std::max(0, widest_in_view() - area_.columns);
      break;
    default:
      break;
  }
  return true;
}

void viewer::draw() {
  const auto shift = static_cast<std::size_t>(shift_);
  for (int r = 0; r < area_.rows; ++r) {
    const std::size_t i = top_ + static_cast<std::size_t>(r);
    std::string_view shown;
    if (i < lines_.size() && shift < lines_[i].size())
      shown = std::string_view(lines_[i]).substr(shift, static_cast<std::size_t>(area_.columns));
    area_.draw_row(con_, r, shown);
  }
  if (!area_.has_status) {
    con_.set_cursor(0, 0);
    return;
  }
  static const std::string line_word = " Línia "_cp;
  const std::size_t first = lines_.empty() ? 0 : top_ + 1;
  const std::string left = line_word + std::to_string(first) + " de " +
                           std::to_string(lines_.size()) + "  Columna " +
                           std::to_string(shift_ + 1);
  area_.draw_status(con_, left, "F10/Esc Sortir ");
  con_.set_cursor(area_.rows, 0);
}

}  // namespace

void view_text(console& con, const std::string& text) {
  viewer v(con, text);
  bool open = true;
  while (open) {
    v.draw();
    // Ctrl-Z reads as no key at all and is passed over.
    if (const auto k = read_key(con)) open = v.press(*k);
  }
  con.clear_window();
}

}  // namespace zv
