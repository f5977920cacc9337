#pragma once
// The menu that asks for a word class, in "Mostrar", "Actualitzar" and
// the question about an unknown word: each command has items of its own,
// and all three show them in the same place and colours.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "grid/cp437.h"
#include "terminal/console.h"

namespace zv {

// The items of a table whose entries each have an `item` in UTF-8, in code
// page 437 for the screen, in the table's order.
template <typename Table>
std::vector<std::string> class_menu_items(const Table& table) {
  std::vector<std::string> items;
  for (const auto& entry : table) items.push_back(utf8_to_cp437(entry.item));
  return items;
}

// Shows the menu once, with the first item highlighted: the 1-based number
// of the chosen item, 0 after Esc, nullopt after Ctrl-Z.
std::optional<int> class_menu(console& con, const std::vector<std::string>& items,
                              const std::string& title);

// Shows the menu again after each choice until Esc: every choice, Esc's 0
// last, goes to `act`. A menu left with Ctrl-Z is simply shown again.
void class_menu_until_esc(console& con, const std::vector<std::string>& items,
                          const std::string& title, const std::function<void(int choice)>& act);

}  // namespace zv
