#include "screens/class_menu.h"

#include "terminal/popup_menu.h"

namespace zv {
namespace {

// Red on light grey in a yellow frame on magenta, near the screen's
// top-left corner.
constexpr int menu_row = 2, menu_column = 2;
constexpr uint8_t menu_attr = 0x74, menu_frame_attr = 0x5E;

}  // namespace

std::optional<int> class_menu(console& con, const std::vector<std::string>& items,
                              const std::string& title) {
  return popup_menu(con, menu_row, menu_column, menu_attr, menu_frame_attr, items, title, 1);
}

void class_menu_until_esc(console& con, const std::vector<std::string>& items,
                          const std::string& title, const std::function<void(int choice)>& act) {
  for (;;) {
    const auto choice = class_menu(con, items, title);
    if (!choice) continue;
    act(*choice);
    if (*choice == 0) return;
  }
}

}  // namespace zv
