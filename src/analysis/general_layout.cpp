// The layout runs in two passes. Bottom-up, every subtree gets the width of
// its band and the column of its node inside it: a leaf is as wide as the
// longer of its label and word; an inner node lays its children's bands
// side by side with a gap, takes the middle of its first and last child's
// columns, and widens its band (moving its children right when the label
// runs past their left edge) until its own label fits. Top-down, the bands
// get their absolute columns and the cells are drawn: every subtree
// first, then the links to the children in order, the leaves, and the
// node's label last, as the built-in drawing does. Bands never overlap, so
// no text or line of one subtree touches another's.
#include "analysis/general_layout.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "analysis/drawing.h"
#include "grid/cp437.h"

namespace zv {
namespace {

enum class form : uint8_t {
  leaf,   // label, dash line and word
  bare,   // a word without a label: a bar down to it from the leaf row
  inner,  // a label over children
};

struct placed {
  form kind = form::inner;
  std::string text;  // the label as drawn (with its blanks), or the word of a bare leaf
  uint8_t attribute = 0;
  std::string word;    // a leaf's word
  std::string label;   // the label without blanks, for the labelled tree
  int width = 0;       // of the band
  int column = 0;      // of the node, from the band's left edge
  int child_rows = 0;  // from the node's row to its children's
  int offset = 0;      // of the band, from the parent band's left edge
  std::vector<placed> children;
};

bool holds_a_word(const general_node& n) {
  if (n.is_word) return true;
  return std::any_of(n.children.begin(), n.children.end(), holds_a_word);
}

int length(std::string_view s) { return static_cast<int>(s.size()); }

// The words of a phrase whose every child with a word is an unlabelled
// word, as one leaf shows them: "l" and "'" as "l'", "per" and "a" as "per
// a" (a blank between two words, except next to an apostrophe). Nothing for
// any other phrase.
std::optional<std::string> words_alone(const general_node& n) {
  if (n.is_word) return std::nullopt;
  std::string out;
  bool any = false;
  for (const general_node& c : n.children) {
    if (!holds_a_word(c)) continue;
    if (!c.is_word || !c.label.empty()) return std::nullopt;
    if (any && out.back() != '\'' && c.word.front() != '\'') out += ' ';
    out += c.word;
    any = true;
  }
  if (!any) return std::nullopt;
  return out;
}

// The first column of a text centred on column 0, as put_centred and
// put_centred_left place it.
int centred_start(int text_length) { return -((text_length - 1) / 2); }
int centred_left_start(int text_length) { return -(text_length / 2); }

std::string padded(std::string_view label) { return " " + std::string(label) + " "; }

placed leaf_of(std::string_view label, uint8_t attribute, std::string_view word) {
  placed p;
  p.kind = form::leaf;
  p.label = std::string(label);
  p.text = padded(label);
  p.attribute = attribute;
  p.word = std::string(word);
  // draw_leaf puts the longer text with put_centred and the shorter with
  // put_centred_left (both with put_centred when equal).
  const int l = length(p.text), w = length(p.word);
  const int label_start = w > l ? centred_left_start(l) : centred_start(l);
  const int word_start = w < l ? centred_left_start(w) : centred_start(w);
  const int left = std::min(label_start, word_start);
  const int right = std::max(label_start + l, word_start + w);
  p.width = right - left;
  p.column = -left;
  return p;
}

placed bare_of(std::string_view word) {
  placed p;
  p.kind = form::bare;
  p.text = std::string(word);
  p.attribute = leaf_word_attr;
  p.word = std::string(word);
  p.width = std::max(1, length(word));
  p.column = -centred_start(length(word));
  return p;
}

// Children laid side by side, the node centred over its first and last
// child, the band widened to hold the node's text.
placed inner_of(std::string label, std::string text, uint8_t attribute,
                std::vector<placed> children, const general_layout_options& o) {
  placed p;
  p.kind = form::inner;
  p.label = std::move(label);
  p.text = std::move(text);
  p.attribute = attribute;
  int x = 0;
  for (placed& child : children) {
    const int w = child.width;
    child.offset = x;
    p.children.push_back(std::move(child));
    x += w + o.sibling_gap;
  }
  const int children_width = p.children.empty() ? 0 : x - o.sibling_gap;
  const auto child_column = [](const placed& c) { return c.offset + c.column; };
  p.column = p.children.empty()
                 ? 0
                 : (child_column(p.children.front()) + child_column(p.children.back())) / 2;
  const int start = p.column + centred_start(length(p.text));
  const int shift = std::max(0, -start);
  for (placed& c : p.children) c.offset += shift;
  p.column += shift;
  p.width = std::max({children_width + shift, start + shift + length(p.text), 1});
  // A node over a single leaf puts it half a level down, as the built-in
  // drawing does for a phrase of one word.
  p.child_rows = p.children.size() == 1 && p.children.front().kind == form::leaf
                     ? o.level_height / 2
                     : o.level_height;
  return p;
}

placed place(const general_node& n, const general_layout_options& o) {
  if (n.is_word) return n.label.empty() ? bare_of(n.word) : leaf_of(n.label, n.attribute, n.word);
  std::vector<const general_node*> kept;
  for (const general_node& c : n.children)
    if (holds_a_word(c)) kept.push_back(&c);
  if (const auto words = words_alone(n)) return leaf_of(n.label, n.attribute, *words);
  std::vector<placed> children;
  for (const general_node* c : kept) children.push_back(place(*c, o));
  return inner_of(n.label, padded(n.label), n.attribute, std::move(children), o);
}

// The whole tree: the root shows the root label, when there is one.
placed place_root(const general_node& root, std::string_view root_label,
                  const general_layout_options& o) {
  const bool has_words = holds_a_word(root);
  if (root_label.empty()) {
    if (has_words) return place(root, o);
    return inner_of(root.label, padded(root.label), root.attribute, {}, o);
  }
  std::vector<placed> children;
  if (has_words) {
    placed top = place(root, o);
    if (top.kind == form::inner) {
      // The root's children hang from the sentence itself.
      children = std::move(top.children);
    } else {
      children.push_back(std::move(top));
    }
  }
  std::string label = std::string(root_label);
  const auto first = label.find_first_not_of(' ');
  const auto last = label.find_last_not_of(' ');
  label = first == std::string::npos ? std::string() : label.substr(first, last - first + 1);
  return inner_of(label, std::string(root_label), general_root_attr, std::move(children), o);
}

class painter {
 public:
  explicit painter(canvas& c) : c_(c) {}

  // Draws the subtree whose band starts at `left`, its node at `row`.
  drawn_node draw(const placed& p, int row, int left) {
    const int column = left + p.column;
    if (p.kind == form::leaf) {
      draw_labelled_leaf(row, column, p);
      return node_of(p, row, column, true);
    }
    if (p.kind == form::bare) {
      put_centred(c_, row, column, p.word, leaf_word_attr);
      return node_of(p, row, column, true);
    }
    const int child_row = row + p.child_rows;
    drawn_node n = node_of(p, row, column, false);
    std::vector<std::optional<drawn_node>> inner(p.children.size());
    for (std::size_t k = 0; k < p.children.size(); ++k)
      if (p.children[k].kind == form::inner)
        inner[k] = draw(p.children[k], child_row, left + p.children[k].offset);
    for (const placed& child : p.children) {
      const int offset = child.offset;
      const int child_column = left + offset + child.column;
      draw_link(c_, row, column, child_row, child_column);
      // A bare word sits on the row of its siblings' words.
      if (child.kind == form::bare) draw_vline(c_, child_row, child_row + 2, child_column);
    }
    for (std::size_t k = 0; k < p.children.size(); ++k) {
      const placed& child = p.children[k];
      const int offset = child.offset;
      if (child.kind == form::leaf) inner[k] = draw(child, child_row, left + offset);
      if (child.kind == form::bare) inner[k] = draw(child, child_row + 2, left + offset);
    }
    put_centred(c_, row, column, p.text, p.attribute);
    for (auto& child : inner) n.children.push_back(std::move(*child));
    return n;
  }

 private:
  // draw_leaf's three lines, with the leaf label in the node's colour.
  void draw_labelled_leaf(int row, int column, const placed& p) {
    const std::string dashes = dash_string(p.text);
    const std::size_t l = p.text.size(), w = p.word.size();
    if (w > l) {
      put_centred_left(c_, row, column, p.text, p.attribute);
      put_centred_left(c_, row + 1, column, dashes, dash_attr);
      put_centred(c_, row + 2, column, p.word, leaf_word_attr);
    } else {
      put_centred(c_, row, column, p.text, p.attribute);
      put_centred(c_, row + 1, column, dashes, dash_attr);
      if (w == l) {
        put_centred(c_, row + 2, column, p.word, leaf_word_attr);
      } else {
        put_centred_left(c_, row + 2, column, p.word, leaf_word_attr);
      }
    }
  }

  static drawn_node node_of(const placed& p, int row, int column, bool leaf) {
    drawn_node n;
    n.label = p.label;
    n.attribute = p.attribute;
    n.row = row;
    n.column = column;
    n.leaf = leaf;
    if (leaf) n.word = p.word;
    return n;
  }

  canvas& c_;
};

int rows_of(const placed& p) {
  if (p.kind == form::leaf) return 3;
  if (p.kind == form::bare) return 1;
  int below = 0;
  for (const placed& c : p.children) below = std::max(below, rows_of(c));
  // A bare child sits two rows below its siblings' labels.
  for (const auto& c : p.children)
    if (c.kind == form::bare) below = std::max(below, 3);
  return p.children.empty() ? 1 : p.child_rows + below;
}

void append_word(std::string& out, std::string_view cp437) {
  for (const char ch : cp437_to_utf8(cp437, true)) {
    if (ch == '[' || ch == ']' || ch == '\\') out += '\\';
    out += ch;
  }
}

void append_brackets(std::string& out, const general_node& n) {
  if (n.is_word && n.label.empty()) {
    append_word(out, n.word);
    return;
  }
  out += '[';
  append_word(out, n.label);
  if (n.is_word) {
    out += ' ';
    append_word(out, n.word);
  }
  if (const auto words = words_alone(n)) {
    out += ' ';
    append_word(out, *words);
    out += ']';
    return;
  }
  for (const general_node& c : n.children) {
    if (!holds_a_word(c)) continue;
    out += ' ';
    append_brackets(out, c);
  }
  out += ']';
}

}  // namespace

general_node general_word(std::string word) {
  general_node n;
  n.is_word = true;
  n.word = std::move(word);
  return n;
}

general_node general_word(std::string label, uint8_t attribute, std::string word) {
  general_node n = general_word(std::move(word));
  n.label = std::move(label);
  n.attribute = attribute;
  return n;
}

general_node general_phrase(std::string label, uint8_t attribute,
                            std::vector<general_node> children) {
  general_node n;
  n.label = std::move(label);
  n.attribute = attribute;
  n.children = std::move(children);
  return n;
}

drawn_node draw_general_tree(canvas& c, const general_node& root, std::string_view root_label,
                             const general_layout_options& options) {
  const placed p = place_root(root, root_label, options);
  painter paint(c);
  drawn_node n = paint.draw(p, options.top_row, options.left_column);
  if (!root_label.empty()) n.attribute = general_root_attr;
  return n;
}

general_extent general_tree_extent(const general_node& root, std::string_view root_label,
                                   const general_layout_options& options) {
  const placed p = place_root(root, root_label, options);
  return {options.top_row + rows_of(p), options.left_column + p.width};
}

std::string general_brackets(const general_node& root) {
  std::string out;
  append_brackets(out, root);
  return out;
}

}  // namespace zv
