#include "terminal/line_editor.h"

#include <algorithm>

#include "terminal/pc_keys.h"

namespace zv {
namespace {

constexpr uint8_t ctrl(char letter) { return static_cast<uint8_t>(letter - 'A' + 1); }

// The line as it stands on the screen: written from where the cursor stood
// when the input began, wrapping at the right edge, clipped at the bottom.
class line_view {
 public:
  explicit line_view(console& con)
      : con_(con), row_(con.cursor_row()), column_(con.cursor_column()) {}

  void show(const std::string& text, std::size_t from, std::size_t shown_before) {
    for (std::size_t k = from; k < std::max(text.size(), shown_before); ++k)
      put(k, k < text.size() ? static_cast<uint8_t>(text[k]) : uint8_t{' '});
  }

  void place_cursor(std::size_t k) {
    const auto [row, column] = position(k);
    if (row < con_.window_rows()) con_.set_cursor(row, column);
  }

 private:
  std::pair<int, int> position(std::size_t k) const {
    const int p = column_ + static_cast<int>(k);
    return {row_ + p / con_.window_columns(), p % con_.window_columns()};
  }
  void put(std::size_t k, uint8_t character) {
    const auto [row, column] = position(k);
    if (row >= con_.window_rows()) return;
    con_.put_cell_char(row, column, character);
    con_.put_cell_attr(row, column, con_.window_attr());
  }

  console& con_;
  int row_, column_;
};

}  // namespace

std::optional<std::string> line_editor::read_line(console& con) {
  line_view view(con);
  std::string text;
  std::size_t cursor = 0;
  // Every edit redraws from the first changed position to the old end.
  const auto changed = [&](std::size_t from, std::size_t old_size) {
    view.show(text, from, old_size);
  };
  const auto accept = [&]() -> std::optional<std::string> {
    remembered_ = text;
    return text;
  };
  for (;;) {
    view.place_cursor(cursor);
    const auto code = con.read_char();
    if (!code) {  // Ctrl-Z: the end of input
      if (text.empty()) return std::nullopt;
      return accept();
    }
    const std::size_t old_size = text.size();
    if (*code == 0) {
      const auto scan = con.read_char().value_or(0);
      switch (scan) {
        case pc::scan::f(10):
          return accept();
        case pc::scan::f(8):
          if (remembered_.size() > text.size()) {
            text = text.substr(0, cursor) + remembered_.substr(cursor);
            changed(cursor, old_size);
          }
          break;
        case pc::scan::left:
          cursor = cursor > 0 ? cursor - 1 : 0;
          break;
        case pc::scan::right:
          cursor = std::min(cursor + 1, text.size());
          break;
        case pc::scan::ctrl_left:
          cursor = cursor > 8 ? cursor - 8 : 0;
          break;
        case pc::scan::ctrl_right:
          cursor = std::min(cursor + 8, text.size());
          break;
        case pc::scan::home:
          cursor = 0;
          break;
        case pc::scan::end:
          cursor = text.size();
          break;
        case pc::scan::del:
          if (cursor < text.size()) {
            text.erase(cursor, 1);
            changed(cursor, old_size);
          }
          break;
        default:
          break;  // other function and cursor keys are ignored
      }
      continue;
    }
    switch (*code) {
      case pc::enter:
        return accept();
      case pc::escape:
        return std::nullopt;
      case ctrl('S'):
        cursor = cursor > 0 ? cursor - 1 : 0;
        break;
      case ctrl('D'):
        cursor = std::min(cursor + 1, text.size());
        break;
      case ctrl('A'):
        cursor = cursor > 8 ? cursor - 8 : 0;
        break;
      case ctrl('F'):
        cursor = std::min(cursor + 8, text.size());
        break;
      case pc::backspace:
        if (cursor > 0) {
          text.erase(--cursor, 1);
          changed(cursor, old_size);
        }
        break;
      case ctrl('G'):
        if (cursor < text.size()) {
          text.erase(cursor, 1);
          changed(cursor, old_size);
        }
        break;
      case pc::ctrl_backspace:
      case ctrl('Y'):
        text.clear();
        cursor = 0;
        changed(0, old_size);
        break;
      case ctrl('Q'): {
        // The second key of Ctrl-Q S, Ctrl-Q D and Ctrl-Q Y, in either case
        // or with Ctrl held.
        const auto second = con.read_char();
        if (!second) break;
        const auto letter = static_cast<uint8_t>(*second | 0x20);
        if (letter == 's' || *second == ctrl('S')) {
          cursor = 0;
        } else if (letter == 'd' || *second == ctrl('D')) {
          cursor = text.size();
        } else if (letter == 'y' || *second == ctrl('Y')) {
          text.erase(cursor);
          changed(cursor, old_size);
        } else if (*second == 0) {
          con.read_char();  // an extended key after Ctrl-Q: both are ignored
        }
        break;
      }
      default:
        // Every other character is stored as typed (the middle dot of
        // "col·legi" included).
        if (text.size() < line_limit) {
          text.insert(cursor, 1, static_cast<char>(*code));
          changed(cursor, old_size);
          ++cursor;
        }
        break;
    }
  }
}

}  // namespace zv
