#include "service/svg_picture.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <string_view>
#include <vector>

#include "grid/cp437.h"
#include "grid/svg_cells.h"

namespace zv {
namespace {

constexpr cell blank{' ', 0x07};
constexpr int w = svg_cell_width, h = svg_cell_height;
// The rows are handed on in pieces of about this many bytes.
constexpr std::size_t flush_size = std::size_t{1} << 16;

// The rows' buffer, kept from one picture to the next (a picture of a
// sentence is small, and allocating the buffer cost more than filling it).
std::string& rows_buffer() {
  thread_local std::string rows;
  rows.clear();
  return rows;
}

// The markup of one element, put together on the stack and appended at once.
class element {
 public:
  element& text(std::string_view s) {
    std::memcpy(end_, s.data(), s.size());
    end_ += s.size();
    return *this;
  }
  element& number(int n) {
    end_ = std::to_chars(end_, bytes_ + sizeof bytes_, n).ptr;
    return *this;
  }
  void append_to(std::string& out) const {
    out.append(bytes_, static_cast<std::size_t>(end_ - bytes_));
  }

 private:
  // The longest element: five numbers, a colour and a character's text.
  char bytes_[192];
  char* end_ = bytes_;
};

// Each code page 437 character as a cell's text shows it, escaped for XML:
// control bytes show as the PC's pictures of them, which XML allows.
const std::array<std::string, 256>& cell_texts() {
  static const std::array<std::string, 256> texts = [] {
    std::array<std::string, 256> t;
    for (int b = 0; b < 256; ++b) {
      const char ch = static_cast<char>(b);
      append_xml_escaped(t[static_cast<std::size_t>(b)],
                         cp437_to_utf8(std::string_view(&ch, 1), true));
    }
    return t;
  }();
  return texts;
}

// A colour of the palette: "#rrggbb", seven bytes.
std::string_view colour(const char* hex) { return std::string_view(hex, 7); }

// One rectangle for each run of cells with the same background (the PC's
// background has the eight dark colours; the high bit is blinking).
void append_backgrounds(std::string& out, const svg_palette& palette,
                        const std::vector<cell>& cells, int row) {
  const int columns = static_cast<int>(cells.size());
  for (int c = 0; c < columns;) {
    const int background = (cells[static_cast<std::size_t>(c)].attribute >> 4) & 7;
    int end = c + 1;
    while (end < columns &&
           ((cells[static_cast<std::size_t>(end)].attribute >> 4) & 7) == background)
      ++end;
    element()
        .text("<rect x=\"")
        .number(c * w)
        .text("\" y=\"")
        .number(row * h)
        .text("\" width=\"")
        .number((end - c) * w)
        .text("\" height=\"")
        .number(h)
        .text("\" fill=\"")
        .text(colour(palette.background[background]))
        .text("\"/>\n")
        .append_to(out);
    c = end;
  }
}

void append_characters(std::string& out, const svg_palette& palette, const std::vector<cell>& cells,
                       int row) {
  const std::array<std::string, 256>& texts = cell_texts();
  for (std::size_t c = 0; c < cells.size(); ++c) {
    const cell& k = cells[c];
    if (k.character == ' ' || k.character == 0) continue;
    element()
        .text("<text x=\"")
        .number(static_cast<int>(c) * w)
        .text("\" y=\"")
        .number(row * h + 14)
        .text("\" fill=\"")
        .text(colour(palette.foreground[k.attribute & 15]))
        .text("\" textLength=\"")
        .number(w)
        .text("\">")
        .text(texts[k.character])
        .text("</text>\n")
        .append_to(out);
  }
}

}  // namespace

void svg_picture::measure(const picture_part& part) {
  if (rows_ > 0) ++rows_;  // a blank row between two drawings
  if (!part.heading.empty()) ++rows_;
  if (!part.note.empty()) ++rows_;
  columns_ = std::max(
      {columns_, static_cast<int>(part.heading.size()), static_cast<int>(part.note.size())});
  if (part.grid != nullptr) {
    rows_ += part.grid->rows();
    columns_ = std::max(columns_, part.grid->columns());
  }
}

std::string svg_picture::header(std::string_view title) const {
  std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                    std::to_string(w * columns_) + "\" height=\"" + std::to_string(h * rows_) +
                    "\" font-family=\"DejaVu Sans Mono, monospace\" font-size=\"15\">\n";
  if (!title.empty()) {
    out += "<title>";
    append_xml_escaped(out, cp437_to_utf8(utf8_to_cp437(title), true));
    out += "</title>\n";
  }
  return out;
}

// Calls row_cells(cells, row) for each row of the part, the blank row
// before it included, each as wide as the picture.
template <typename Row>
void svg_picture::each_row(const picture_part& part, int& row, Row row_cells) {
  std::vector<cell> cells(static_cast<std::size_t>(columns_), blank);
  if (row > 0) row_cells(cells, row++);
  for (const std::string_view line : {part.heading, part.note}) {
    if (line.empty()) continue;
    for (std::size_t c = 0; c < line.size(); ++c)
      cells[c].character = static_cast<uint8_t>(line[c]);
    row_cells(cells, row++);
    std::fill(cells.begin(), cells.end(), blank);
  }
  if (part.grid == nullptr) return;
  for (int r = 0; r < part.grid->rows(); ++r) {
    for (int c = 0; c < part.grid->columns(); ++c)
      cells[static_cast<std::size_t>(c)] = part.grid->at(r, c);
    row_cells(cells, row++);
  }
}

void svg_picture::backgrounds(const picture_part& part, output_sink& out) {
  std::string& rows = rows_buffer();
  each_row(part, background_row_, [&](const std::vector<cell>& cells, int row) {
    append_backgrounds(rows, *palette_, cells, row);
    if (rows.size() >= flush_size) {
      out.write(rows);
      rows.clear();
    }
  });
  out.write(rows);
}

void svg_picture::characters(const picture_part& part, output_sink& out) {
  std::string& rows = rows_buffer();
  each_row(part, character_row_, [&](const std::vector<cell>& cells, int row) {
    append_characters(rows, *palette_, cells, row);
    if (rows.size() >= flush_size) {
      out.write(rows);
      rows.clear();
    }
  });
  out.write(rows);
}

}  // namespace zv
