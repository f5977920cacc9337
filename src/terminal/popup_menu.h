#pragma once
// A list of items in a framed window of its own: the user moves a
// highlight bar or picks an item by its letter. The window exists only
// while the menu runs and the screen under it comes back.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "terminal/console.h"

namespace zv {

inline constexpr int popup_window_number = 81;

// The highlight of an attribute: foreground and background colours
// swapped, the bright bit kept, the blink bit cleared.
uint8_t reverse_attr(uint8_t attribute);

// The 1-based number of the chosen item, 0 after Esc; nullopt when the
// item list is empty or the key read fails (Ctrl-Z).
std::optional<int> popup_menu(console& con, int row, int column, uint8_t window_attr,
                              uint8_t frame_attr, const std::vector<std::string>& items,
                              const std::string& title, int start_choice);

// The item that a typed character picks, as a 0-based index.
std::optional<int> find_item_by_letter(const std::vector<std::string>& items, uint8_t typed);

}  // namespace zv
