// Writes pictures of the program's own screens (the main menu, the class
// listing) as SVG files, for the README: the program is driven through the scripted terminal, and
// the screen model at a key wait is drawn cell by cell in the PC's 16 colours (the same picture of
// cells as `zorvalen analyse --format svg`).
//
//   zorvalen-screenshots DATA_FOLDER OUTPUT_FOLDER
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>

#include "grid/cp437.h"
#include "grid/svg_cells.h"
#include "screens/app.h"
#include "terminal/pc_keys.h"
#include "terminal/scripted_terminal.h"

namespace {

void write_svg(const zv::screen& s, const std::filesystem::path& path) {
  zv::grid_canvas cells(zv::screen_rows, zv::screen_columns);
  for (int r = 0; r < zv::screen_rows; ++r)
    for (int c = 0; c < zv::screen_columns; ++c) cells.at(r, c) = s.at(r, c);
  std::ofstream(path) << zv::svg_of_cells(cells);
}

// Runs the program on a script and keeps the screen of the key wait at
// which `keys_left` keys of the script remain.
zv::screen screen_after(const std::function<void(zv::scripted_terminal&)>& script,
                        std::size_t keys_left) {
  zv::scripted_terminal term;
  script(term);
  zv::screen kept{};
  term.on_wait = [&](const zv::screen& s) {
    if (term.keys_left() == keys_left) kept = s;
  };
  try {
    zv::run_program(term);
  } catch (const zv::script_exhausted&) {
  }
  return kept;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: zorvalen-screenshots DATA_FOLDER OUTPUT_FOLDER\n";
    return 2;
  }
  const std::filesystem::path output = std::filesystem::absolute(argv[2]);
  std::filesystem::create_directories(output);
  // The program runs in a copy of the data folder, so that nothing the
  // script does can change the shipped files.
  const std::filesystem::path work =
      std::filesystem::temp_directory_path() / ("zorvalen-screens-" + std::to_string(getpid()));
  std::filesystem::remove_all(work);
  std::filesystem::create_directories(work);
  for (const char* name : {"analisis.len", "analisis.hlp", "analisis.tut"})
    if (std::filesystem::exists(std::filesystem::path(argv[1]) / name))
      std::filesystem::copy_file(std::filesystem::path(argv[1]) / name, work / name);
  std::filesystem::current_path(work);

  write_svg(screen_after([](zv::scripted_terminal&) {}, 0), output / "main-menu.svg");
  // The tree pictures come from `zorvalen analyse --format svg` (see the
  // README); the class listing of the example is a screen of its own.
  const auto classes = [](zv::scripted_terminal& t) {
    t.key('C').key('A').type("el meu avi agafa el seu abric").key(zv::pc::enter);
  };
  write_svg(screen_after(classes, 0), output / "word-classes.svg");
  std::filesystem::current_path(output);
  std::filesystem::remove_all(work);
  return 0;
}
