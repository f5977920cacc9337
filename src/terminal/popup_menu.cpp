/*
 * Runs a modal list menu in a console window. popup_menu sizes and opens the window, writes the
 * items, then loops: paint the bar, read one key, unpaint the bar, act on the key. A typed
 * character goes through find_item_by_letter, and a match selects at once. Once the window is
 * open, both ways out remove it before returning.
 */
#include "terminal/popup_menu.h"

#include <algorithm>

#include "terminal/key_reader.h"

namespace zv {

// For 0x1E, foreground 6 and background 1 change places around the kept bit 0x08, giving 0x69;
// 0x9E gives the same, since bit 0x80 is masked off.
uint8_t reverse_attr(uint8_t attribute) {
  const int foreground = attribute & 0x07, background = (attribute >> 4) & 0x07;
  return static_cast<uint8_t>((foreground << 4) | (attribute & 0x08) | background);
}

// All hot letters are tried before any first character, so x picks "eXit" even when "xyz" stands
// earlier in the list.
std::optional<int> find_item_by_letter(const std::vector<std::string>& items, uint8_t typed) {
  const auto upper = static_cast<uint8_t>(typed >= 'a' && typed <= 'z' ? typed - 32 : typed);
  // An item's hot letter is its first A-Z capital; accented capitals do not count.
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto hot =
        std::find_if(items[i].begin(), items[i].end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    if (hot != items[i].end() && static_cast<uint8_t>(*hot) == upper) return static_cast<int>(i);
  }
  const auto lower = static_cast<uint8_t>(typed >= 'A' && typed <= 'Z' ? typed + 32 : typed);
  for (std::size_t i = 0; i < items.size(); ++i)
    if (!items[i].empty() && static_cast<uint8_t>(items[i][0]) == lower) return static_cast<int>(i);
  return std::nullopt;
}

std::optional<int> popup_menu(console& con, int row, int column, uint8_t window_attr,
                              uint8_t frame_attr, const std::vector<std::string>& items,
                              const std::string& title, int start_choice) {
  const int count = static_cast<int>(items.size());
  if (count == 0) return std::nullopt;
  std::size_t longest = title.size() + 4;
  for (const auto& item : items) longest = std::max(longest, item.size());
  const int width_inside = static_cast<int>(longest);
  const int frame = frame_attr != 0 ? 2 : 0;
  const int height = count + frame, width = width_inside + frame;
  // Five framed items make a height of 7, so a requested row of 22 becomes 18.
  con.open_window(popup_window_number, window_attr, frame_attr, title, std::min(row, 25 - height),
                  std::min(column, 80 - width), height, width);
  for (int i = 0; i < count; ++i)
    con.field_text(i, 0, width_inside, items[static_cast<std::size_t>(i)]);

  const uint8_t highlight = reverse_attr(window_attr);
  // start_choice is 1-based; 0 or a number past the end lands on the nearest item.
  int current = std::clamp(start_choice - 1, 0, count - 1);
  enum class action { cont, stop, selection, esc } act = action::cont;
  while (act == action::cont) {
    con.field_attr(current, 0, width_inside, highlight);
    con.set_cursor(current, 0);
    const auto k = read_key(con);
    // Unpainted before the key is handled, while current still names the painted row; otherwise a
    // move would leave a second bar behind.
    con.field_attr(current, 0, width_inside, window_attr);
    if (!k) {
      con.remove_window();
      return std::nullopt;
    }
    using kind = key::kind;
    switch (k->k) {
      case kind::esc:
        // Makes the shared return of current + 1 yield 0.
        current = -1;
        act = action::esc;
        break;
      case kind::fkey:
        if (k->n == 10) act = action::stop;
        break;
      case kind::char_:
        if (const auto found = find_item_by_letter(items, k->ch)) {
          current = *found;
          act = action::selection;
        }
        break;
      case kind::cr:
        act = action::selection;
        break;
      case kind::up:
        current = current > 0 ? current - 1 : current;
        break;
      case kind::down:
        current = current + 1 < count ? current + 1 : current;
        break;
      case kind::end:
      case kind::pgdn:
        current = count - 1;
        break;
      case kind::home:
      case kind::pgup:
        current = 0;
        break;
      default:
        break;
    }
  }
  if (act != action::esc) con.field_attr(current, 0, width_inside, highlight);
  con.remove_window();
  return current + 1;
}

}  // namespace zv
