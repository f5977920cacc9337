/*
 * Writes a drawn tree as source for the qtree or forest package. Each notation has a recursive
 * writer that appends to one string, and its wrapper adds the command or environment around the
 * result. Labels and words pass through latex_text on the way, while headings and other lines
 * outside the tree go through commented_for.
 */
#include "service/latex_trees.h"

#include "grid/cp437.h"
#include "service/tree_output.h"

namespace zv {
namespace {

// LaTeX's special characters, and those of the tree package's syntax
// (`syntax`), which go inside braces.
std::string latex_text(std::string_view cp437, std::string_view syntax) {
  std::string out;
  // Works byte by byte on the UTF-8 text. This cannot split a character, because the bytes of a
  // multi-byte sequence are all above the ASCII range and reach the default case unchanged.
  for (const char ch : cp437_to_utf8(cp437, true)) {
    switch (ch) {
      case '\\':
        out += "\\textbackslash{}";
        break;
      case '~':
        out += "\\textasciitilde{}";
        break;
      case '^':
        out += "\\textasciicircum{}";
        break;
      case '&':
      case '%':
      case '$':
      case '#':
      case '_':
      case '{':
      case '}':
        out += '\\';
        out += ch;
        break;
      default:
        // In forest "a=b" becomes "a{=}b"; in qtree, where = has no role, it stays as it is.
        if (syntax.find(ch) != std::string_view::npos) {
          out += '{';
          out += ch;
          out += '}';
        } else {
          out += ch;
        }
    }
  }
  return out;
}

std::string trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return std::string(s);
}

// qtree reads "[." as a node and "]" as its end; a word is a token up to a blank.
void append_qtree(std::string& out, const drawn_node& n, std::string_view label) {
  const std::string_view syntax = "[]";
  const std::string text = latex_text(label, syntax);
  // A leaf without a label is the bare word, with no node around it.
  if (n.leaf && text.empty()) {
    out += latex_text(n.word, syntax) + " ";
    return;
  }
  // An empty label is written as {}, so that the node still has one. A leaf N over gat gives "[.N
  // gat ] ".
  out += "[." + (text.empty() ? std::string("{}") : text) + " ";
  if (n.leaf) out += latex_text(n.word, syntax) + " ";
  // The trimmed label is a temporary that lives until the call returns, long enough for the view
  // passed down.
  for (const drawn_node& child : n.children) append_qtree(out, child, trimmed(child.label));
  out += "] ";
}

void append_forest(std::string& out, const drawn_node& n, std::string_view label) {
  const std::string_view syntax = "[],=";
  const std::string text = latex_text(label, syntax);
  out += "[";
  if (n.leaf && text.empty()) {
    out += latex_text(n.word, syntax) + "]";
    return;
  }
  out += text.empty() ? "{}" : text;
  // Unlike in qtree, the word gets brackets of its own: N over gat gives "[N [gat]]".
  if (n.leaf) out += " [" + latex_text(n.word, syntax) + "]";
  for (const drawn_node& child : n.children) {
    out += ' ';
    append_forest(out, child, trimmed(child.label));
  }
  out += "]";
}

}  // namespace

std::string qtree_of(const drawn_node& tree, std::string_view root) {
  std::string out = "\\Tree ";
  append_qtree(out, tree, root);
  // Both ways out of append_qtree end in a blank, so exactly that blank is removed.
  out.pop_back();
  return out;
}

std::string forest_of(const drawn_node& tree, std::string_view root) {
  std::string out = "\\begin{forest}\n";
  append_forest(out, tree, root);
  return out + "\n\\end{forest}";
}

bool is_latex_tree_format(output_format f) {
  return f == output_format::qtree || f == output_format::forest;
}

std::string reading_notation(output_format f, const drawn_node& tree, std::string_view root,
                             const std::string& heading) {
  // An empty heading stays empty here and adds no line.
  if (f == output_format::qtree) return commented_for(f, heading) + qtree_of(tree, root) + "\n";
  if (f == output_format::forest) return commented_for(f, heading) + forest_of(tree, root) + "\n";
  return (heading.empty() ? "" : heading + " ") + bracket_tree(tree) + "\n";
}

std::string commented_for(output_format f, std::string text) {
  if (!is_latex_tree_format(f) || text.empty()) return text;
  std::string out;
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t end = text.find('\n', from);
    // A last line without a line feed is taken too and gains one: "a\n\nb" becomes "% a\n\n% b\n".
    if (end == std::string::npos) end = text.size();
    if (end > from) out += "% " + text.substr(from, end - from);
    out += '\n';
    from = end + 1;
  }
  return out;
}

}  // namespace zv
