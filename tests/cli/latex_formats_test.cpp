// `zorvalen analyse --format qtree|forest`: the drawn reading's labelled
// tree for LaTeX's qtree and forest packages, LaTeX's special characters
// escaped, every other line a comment, the same trees as --format brackets
// for both grammars and every reading.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/analyse_cli.h"
#include "service/latex_trees.h"
#include "support/command_call.h"
#include "support/temp_folder.h"

namespace zv {
namespace {

// Checks the LaTeX trees in two ways. Trees built by hand fix the exact escaping and spacing,
// while runs of the command are held against its own bracket output. For those, the brackets are
// parsed back into nodes, written again as qtree or forest by small writers kept here, and
// compared with the real output in full. These writers escape nothing, so the sentences and labels
// they meet must be free of LaTeX's special characters.
drawn_node leaf(std::string label, std::string word) {
  drawn_node n;
  n.label = std::move(label);
  n.leaf = true;
  n.word = std::move(word);
  return n;
}

drawn_node phrase(std::string label, std::vector<drawn_node> children) {
  drawn_node n;
  n.label = std::move(label);
  n.children = std::move(children);
  return n;
}

TEST(LatexTrees, LabelsAndWordsAreEscapedForLatexAndForEachPackagesSyntax) {
  // Square brackets are braced for both packages, as both build trees from them; comma and equals
  // sign are braced for forest alone, whose options use them. The {} after a command such as
  // \textbackslash ends its name, or a following b would be read as part of it. The last case
  // splits its literals because an a right after \x87 would count as another hex digit.
  const struct {
    std::string word, qtree_word, forest_word;
  } cases[] = {
      {"gat", "gat", "gat"},
      {"l'", "l'", "l'"},
      {"a&b", "a\\&b", "a\\&b"},
      {"50%", "50\\%", "50\\%"},
      {"$#_", "\\$\\#\\_", "\\$\\#\\_"},
      {"{x}", "\\{x\\}", "\\{x\\}"},
      {"a~b^c", "a\\textasciitilde{}b\\textasciicircum{}c",
       "a\\textasciitilde{}b\\textasciicircum{}c"},
      {"a\\b", "a\\textbackslash{}b", "a\\textbackslash{}b"},
      {"[x]", "{[}x{]}", "{[}x{]}"},
      {"a,b=c", "a,b=c", "a{,}b{=}c"},
      {"\x87"
       "a",
       "\xC3\xA7"
       "a",
       "\xC3\xA7"
       "a"},  // code page 437's ç, as UTF-8
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    // The labels carry spaces at both ends to show that they are trimmed. The root's own label
    // does not appear: the second argument, S, takes its place.
    const drawn_node tree = phrase(" el gat ", {phrase(" SN ", {leaf(" NUCL ", c.word)})});
    EXPECT_EQ(qtree_of(tree, "S"), "\\Tree [.S [.SN [.NUCL " + c.qtree_word + " ] ] ]");
    EXPECT_EQ(forest_of(tree, "S"),
              "\\begin{forest}\n[S [SN [NUCL [" + c.forest_word + "]]]]\n\\end{forest}");
  }
  // A word without a label of its own hangs from its phrase bare; a label
  // with a special character is escaped too.
  const drawn_node bare = phrase("", {phrase("SN", {leaf("", "el"), leaf("N_1", "gat")})});
  EXPECT_EQ(qtree_of(bare, "O"), "\\Tree [.O [.SN el [.N\\_1 gat ] ] ]");
  EXPECT_EQ(forest_of(bare, "O"), "\\begin{forest}\n[O [SN [el] [N\\_1 [gat]]]]\n\\end{forest}");
}

TEST(LatexTrees, LinesOtherThanTheTreeAreComments) {
  // An empty line stays empty instead of becoming a bare comment sign, and a line without an end
  // is given one, as "reading 2:" shows. For brackets the text passes through unchanged.
  EXPECT_EQ(commented_for(output_format::qtree, "\nel : article\n>> X <<\n"),
            "\n% el : article\n% >> X <<\n");
  EXPECT_EQ(commented_for(output_format::forest, "reading 2:"), "% reading 2:\n");
  EXPECT_EQ(commented_for(output_format::brackets, "el : article\n"), "el : article\n");
}

using testing::command_result;

// The list is taken by value because the lexicon option is put in front of it. The path is that of
// the source tree, so a test may work in any folder.
command_result analyse(std::vector<std::string> args) {
  args.insert(args.begin(), {"--lexicon", std::string(ZV_SOURCE_DIR) + "/data/analisis.len"});
  return testing::call_command([&](cli_io& io) { return analyse_command_line(args, io); });
}

// A tree of --format brackets, read back: label, word (for a leaf), children.
struct bracket_node {
  // A word with a label is one leaf holding both; a word directly under a phrase is a leaf with an
  // empty label.
  std::string label, word;
  bool leaf = false;
  std::vector<bracket_node> children;
};

// On entry i stands on the opening bracket, on return just past the matching closing one, which
// lets the recursion carry on from there. "[N gat]" gives a leaf with label N and word gat; "[SN
// [Det el] [N gat]]" gives SN with two children.
bracket_node read_brackets(const std::string& s, std::size_t& i) {
  bracket_node n;
  ++i;  // '['
  const auto token = [&] {
    std::string t;
    while (i < s.size() && s[i] != ' ' && s[i] != '[' && s[i] != ']') {
      // A backslash is dropped and the character after it kept, so an escaped bracket belongs to
      // the word and does not end it.
      if (s[i] == '\\') ++i;
      t += s[i++];
    }
    return t;
  };
  n.label = token();
  while (i < s.size() && s[i] != ']') {
    // Exactly one space is expected before each child; a second one would be read as an empty
    // word.
    ++i;  // ' '
    if (s[i] == '[') {
      n.children.push_back(read_brackets(s, i));
    } else {
      bracket_node w;
      w.word = token();
      w.leaf = true;
      // A word is the node's own only if nothing came before it and the bracket closes right
      // after. In "[SN el [N gat]]" the word el fails the second test and becomes a child without
      // a label.
      if (n.children.empty() && i < s.size() && s[i] == ']') {
        n.leaf = true;
        n.word = w.word;
      } else {
        n.children.push_back(w);
      }
    }
  }
  ++i;  // ']'
  return n;
}

// Every piece ends in a space, which separates it from a sibling or a closing bracket: N over gat
// becomes "[.N gat ] ". The caller takes off the last one.
std::string as_qtree(const bracket_node& n) {
  if (n.leaf && n.label.empty()) return n.word + " ";
  std::string out = "[." + n.label + " " + (n.leaf ? n.word + " " : "");
  for (const bracket_node& c : n.children) out += as_qtree(c);
  return out + "] ";
}

// The word gets brackets of its own, so N over gat becomes "[N [gat]]". Spaces go before children
// here, so none is left at the end.
std::string as_forest(const bracket_node& n) {
  if (n.leaf && n.label.empty()) return "[" + n.word + "]";
  std::string out = "[" + n.label + (n.leaf ? " [" + n.word + "]" : "");
  for (const bracket_node& c : n.children) out += " " + as_forest(c);
  return out + "]";
}

// What --format brackets prints, in the LaTeX format `f`, read back from it.
std::string expected_from_brackets(const std::string& brackets, const std::string& f) {
  std::istringstream lines(brackets);
  std::string out;
  for (std::string line; std::getline(lines, line);) {
    std::string tree = line;
    // "reading 1: [O ...]" is split at the first colon and space: the heading keeps its colon and
    // becomes a comment line, and the tree starts two characters further on.
    const std::size_t heading =
        line.rfind("reading ", 0) == 0 ? line.find(": ") : std::string::npos;
    if (heading != std::string::npos) {
      out += "% " + line.substr(0, heading + 1) + "\n";
      tree = line.substr(heading + 2);
    }
    if (tree.rfind("[", 0) != 0) {
      out += line.empty() ? "\n" : "% " + line + "\n";
      continue;
    }
    std::size_t i = 0;
    const bracket_node n = read_brackets(tree, i);
    if (f == "qtree") {
      std::string q = "\\Tree " + as_qtree(n);
      q.pop_back();
      out += q + "\n";
    } else {
      out += "\\begin{forest}\n" + as_forest(n) + "\n\\end{forest}\n";
    }
  }
  return out;
}

TEST(LatexFormats, TheTreesAreThoseOfTheBracketsForBothGrammarsAndEveryReading) {
  // The cases mix sentences that parse with ones that do not, running text and all readings, under
  // the default grammar and catala.
  const std::vector<std::vector<std::string>> cases = {
      {"el meu avi agafa el seu abric", "agafa el el"},
      {"--all", "la noia menja una poma"},
      {"--text", "El gat dorm. La mare del meu avi agafa el seu abric."},
      {"--grammar", "catala", "--text", "El gat negre dorm a la casa. La nena ha menjat una poma."},
      {"--grammar", "catala", "--all", "la noia menja una poma", "gat el"},
  };
  for (const auto& args : cases) {
    std::vector<std::string> brackets_args = {"--format", "brackets"};
    brackets_args.insert(brackets_args.end(), args.begin(), args.end());
    const command_result brackets = analyse(brackets_args);
    for (const std::string f : {"qtree", "forest"}) {
      SCOPED_TRACE(f + " " + args.back());
      std::vector<std::string> latex_args = {"--format", f};
      latex_args.insert(latex_args.end(), args.begin(), args.end());
      const command_result latex = analyse(latex_args);
      // Status and errors must agree as well, so a sentence that is not recognised counts the same
      // in each format.
      EXPECT_EQ(latex.status, brackets.status);
      EXPECT_EQ(latex.err, brackets.err);
      EXPECT_EQ(latex.out, expected_from_brackets(brackets.out, f));
    }
  }
}

TEST(LatexFormats, OneFilePerSentenceIsNamedTex) {
  testing::temp_folder folder;
  // Files are numbered by the sentence's place, and the second, though not recognised, still gets
  // its own, made up of comment lines.
  const command_result r =
      analyse({"--format", "forest", "--output", "arbres", "el gat dorm", "agafa el el"});
  EXPECT_EQ(r.status, 1) << r.err;  // one sentence not recognised
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "arbres" / "1.tex"));
  std::ifstream second(folder.path() / "arbres" / "2.tex");
  std::string first_line;
  std::getline(second, first_line);
  EXPECT_EQ(first_line, "% agafa : verb");
  // The message lists the accepted formats in order, so adding one means changing this text.
  EXPECT_NE(analyse({"--format", "latex", "el gat"})
                .err.find("not in {text,brackets,json,svg,qtree,forest}"),
            std::string::npos);
}

}  // namespace
}  // namespace zv
