// Writes pictures of the program's own screens as SVG files, for the
// README: the program is driven through the scripted terminal, and the
// screen model at a key wait is drawn cell by cell in the PC's 16 colours.
//
//   zorvalen-screenshots DATA_FOLDER OUTPUT_FOLDER
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>

#include "shell/app.h"
#include "toolkit/cp437.h"
#include "toolkit/pc_keys.h"
#include "toolkit/scripted_terminal.h"

namespace {

const char* const kPalette[16] = {"#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa",
                                  "#aa5500", "#aaaaaa", "#555555", "#5555ff", "#55ff55", "#55ffff",
                                  "#ff5555", "#ff55ff", "#ffff55", "#ffffff"};

std::string escape_xml(char32_t cp) {
  switch (cp) {
    case U'<':
      return "&lt;";
    case U'>':
      return "&gt;";
    case U'&':
      return "&amp;";
    default: {
      return zv::cp437_to_utf8(std::string(1, static_cast<char>(zv::unicode_to_cp437(cp))), true);
    }
  }
}

void write_svg(const zv::screen& s, const std::filesystem::path& path) {
  constexpr int w = 9, h = 18;
  std::ofstream out(path);
  out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << w * zv::screen_columns
      << "\" height=\"" << h * zv::screen_rows << "\" font-family=\"DejaVu Sans Mono, monospace\""
      << " font-size=\"15\">\n";
  // One rectangle for each run of cells with the same background.
  for (int r = 0; r < zv::screen_rows; ++r)
    for (int c = 0; c < zv::screen_columns;) {
      const int background = (s.at(r, c).attribute >> 4) & 7;
      int end = c + 1;
      while (end < zv::screen_columns && ((s.at(r, end).attribute >> 4) & 7) == background) ++end;
      out << "<rect x=\"" << c * w << "\" y=\"" << r * h << "\" width=\"" << (end - c) * w
          << "\" height=\"" << h << "\" fill=\"" << kPalette[background] << "\"/>\n";
      c = end;
    }
  for (int r = 0; r < zv::screen_rows; ++r)
    for (int c = 0; c < zv::screen_columns; ++c) {
      const zv::cell& cell = s.at(r, c);
      if (cell.character == ' ' || cell.character == 0) continue;
      const char32_t glyph = zv::cp437_to_unicode(cell.character);
      out << "<text x=\"" << c * w << "\" y=\"" << r * h + 14 << "\" fill=\""
          << kPalette[cell.attribute & 15] << "\" textLength=\"" << w << "\">" << escape_xml(glyph)
          << "</text>\n";
    }
  out << "</svg>\n";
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
  // Load the lexicon, analyse the example, pass the class listing.
  const auto example = [](zv::scripted_terminal& t) {
    t.key('C').key('A').type("el meu avi agafa el seu abric").key(zv::pc::enter).key(' ');
  };
  write_svg(screen_after(example, 0), output / "example-tree.svg");
  const auto classes = [](zv::scripted_terminal& t) {
    t.key('C').key('A').type("el meu avi agafa el seu abric").key(zv::pc::enter);
  };
  write_svg(screen_after(classes, 0), output / "word-classes.svg");
  std::filesystem::current_path(output);
  std::filesystem::remove_all(work);
  return 0;
}
