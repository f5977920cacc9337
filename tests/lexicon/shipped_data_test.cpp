// The data files that ship with the program: the starter lexicon, the help
// and the tutorial. They are made by tools/make_data.py; these tests read the
// files themselves, as the program will.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "analysis/parse_tree.h"
#include "analysis/sentence_search.h"
#include "analysis/tree_display.h"
#include "base/files.h"
#include "grid/canvas.h"
#include "grid/cp437.h"
#include "lexicon/lexicon.h"
#include "lexicon/lexicon_file.h"
#include "lexicon/tokenizer.h"
#include "terminal/console.h"
#include "terminal/pc_keys.h"
#include "terminal/scripted_terminal.h"
#include "terminal/text_viewer.h"

namespace zv {
namespace {

std::string source_path(const std::string& relative) {
  return std::string(ZV_SOURCE_DIR) + "/" + relative;
}

std::string file_bytes(const std::string& relative) {
  std::ifstream in(source_path(relative), std::ios::binary);
  EXPECT_TRUE(in) << relative << " cannot be opened";
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Loaded once: every test below only reads it.
const lexicon& shipped_lexicon() {
  static const lexicon lex = [] {
    lexicon loaded;
    load_facts(loaded, source_path("data/analisis.len"));
    return loaded;
  }();
  return lex;
}

std::vector<word_class> classes_of(const lexicon& lex, std::string_view word) {
  std::vector<word_class> found;
  for (const word_class c : all_word_classes)
    for (int i = 0; i < lex.count(c, word); ++i) found.push_back(c);
  return found;
}

std::string names(const std::vector<word_class>& classes) {
  std::string text;
  for (const word_class c : classes) text += std::string(class_name(c)) + " ";
  return text;
}

TEST(ShippedLexicon, IsExactlyWhatASaveWouldWrite) {
  // Class order, the line format, CR LF and code page 437 all at once: a
  // save of what was loaded gives back the file byte for byte.
  const std::string bytes = file_bytes("data/analisis.len");
  EXPECT_EQ(facts_text(shipped_lexicon()), bytes);
  EXPECT_FALSE(looks_like_utf8(bytes)) << "the loader would read it as UTF-8";
}

TEST(ShippedLexicon, HasFiveHundredWordsInEveryClass) {
  const lexicon& lex = shipped_lexicon();
  EXPECT_GE(lex.total_size(), 500u);
  for (const word_class c : all_word_classes) EXPECT_GT(lex.size(c), 0u) << class_name(c);
}

TEST(ShippedLexicon, ExampleSentenceWordsHaveOneClassEach) {
  const std::pair<const char*, word_class> cases[] = {
      {"el", word_class::art},   {"meu", word_class::adj},    {"seu", word_class::adj},
      {"avi", word_class::sust}, {"abric", word_class::sust}, {"agafa", word_class::verb},
  };
  for (const auto& [word, only] : cases)
    EXPECT_EQ(names(classes_of(shipped_lexicon(), word)), names({only})) << word;
}

TEST(ShippedLexicon, HoldsTheWordsEverySentenceNeeds) {
  const std::pair<word_class, std::vector<std::string>> cases[] = {
      {word_class::pronom, {"em", "et", "es", "ens", "us", "li", "jo", "tu", "ell", "ella"}},
      {word_class::rel, {"que", "qui", "on", "quan"}},
      {word_class::art, {"el", "la", "els", "les", "l", "un", "una", "uns", "unes", "'"}},
      {word_class::conjunc, {"i", "o", "ni", "però"_cp, "que"}},
      {word_class::prepos,
       {"a", "de", "d", "en", "amb", "per", "sense", "sota", "sobre", "cap", "fins", "des"}},
      {word_class::verb,
       {"ser", "és"_cp, "són"_cp, "tenir", "té"_cp, "fer", "fa", "anar", "va", "menjar", "menja",
        "agafar", "agafa"}},
  };
  for (const auto& [c, words] : cases)
    for (const std::string& word : words)
      EXPECT_TRUE(shipped_lexicon().has_word(c, word)) << class_name(c) << " " << word;
}

TEST(ShippedLexicon, EveryWordCanBeTyped) {
  // A word that the splitter cuts in pieces never matches a sentence word;
  // a word in two nominal or two modifier classes is listed as unknown.
  const lexicon& lex = shipped_lexicon();
  for (const word_class c : all_word_classes)
    lex.each_word(c, [&](std::string_view word) {
      const word_split split = split_words(word);
      EXPECT_EQ(split.words, std::vector<std::string>{std::string(word)}) << cp437_to_utf8(word);
      EXPECT_EQ(lex.count(c, word), 1) << class_name(c) << " " << cp437_to_utf8(word);
      const int nominal = lex.count(word_class::sust, word) + lex.count(word_class::propio, word) +
                          lex.count(word_class::pronom, word);
      const int modifier = lex.count(word_class::art, word) + lex.count(word_class::adj, word) +
                           lex.count(word_class::adv, word);
      EXPECT_LE(nominal, 1) << cp437_to_utf8(word);
      EXPECT_LE(modifier, 1) << cp437_to_utf8(word);
    });
}

// What the analysis screen shows for a typed line (code page 437): the
// first parse that the display can draw, drawn as the analysis draws it.
struct analysis {
  bool drawn = false;
  std::string tree;  // the drawn parse in bracket notation
  std::vector<std::string> words;
  grid_canvas canvas{23, 78};
  drawn_node labelled;
};

analysis analyse(const lexicon& lex, const std::string& line) {
  analysis a;
  const word_split split = split_words(line);
  a.words = split.words;
  const analysis_outcome outcome =
      analyse_words(a.canvas, lex, split.words, split.columns, " " + line + " ");
  a.drawn = outcome.recognised;
  if (outcome.tree) a.tree = to_brackets(*outcome.tree);
  if (outcome.drawn) a.labelled = *outcome.drawn;
  return a;
}

std::string canvas_row(const grid_canvas& c, int row) {
  std::string text;
  for (int column = 0; column < c.columns(); ++column)
    text += static_cast<char>(c.at(row, column).character);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

TEST(ShippedLexicon, ExampleSentenceDrawsItsUsualTree) {
  const analysis a = analyse(shipped_lexicon(), "el meu avi agafa el seu abric");
  ASSERT_TRUE(a.drawn);
  EXPECT_EQ(a.tree,
            "sent(nounp(determ(el),meu,relcl(avi,none)),"
            "verbp(agafa,nounp(determ(el),seu,relcl(abric,none))))");
  const std::vector<std::string> picture = {
      "           el meu avi agafa el seu abric",
      "                         |",
      "             +-----------+------------+",
      "             |                        |",
      "             SN                       SV",
      "             |                        |",
      "     +-------+-------+        +-------+-------+",
      "     |       |       |        |               |",
      "   MODIF   MODIF    NUCL     VERB           COMPL",
      "  ------- -------  ------   ------            |",
      "    el      meu     avi     agafa     +-------+--------+",
      "                                      |       |        |",
      "                                    MODIF   MODIF     NUCL",
      "                                   ------- -------   ------",
      "                                     el      seu     abric",
  };
  for (int row = 0; row < a.canvas.rows(); ++row) {
    const std::string expected =
        row < static_cast<int>(picture.size()) ? picture[static_cast<std::size_t>(row)] : "";
    EXPECT_EQ(canvas_row(a.canvas, row), expected) << "row " << row;
  }
}

// The words at the leaves, left to right, and whether every leaf (label,
// dash line and word) lies inside the drawing area of rows 0-22, columns
// 0-75, so that nothing of the sentence is cut off.
void collect_leaves(const drawn_node& n, std::vector<std::string>& words, bool& inside) {
  if (n.leaf) {
    words.push_back(n.word);
    const int half = static_cast<int>(std::max(n.label.size() + 2, n.word.size()) / 2);
    inside = inside && n.row + 2 < 23 && n.column + half < 76 && n.column - half >= 0;
  }
  for (const drawn_node& child : n.children) collect_leaves(child, words, inside);
}

std::vector<std::string> sentence_list() {
  std::ifstream in(source_path("tests/data/sentences.txt"));
  std::vector<std::string> sentences;
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) sentences.push_back(utf8_to_cp437(line));
  return sentences;
}

TEST(ShippedLexicon, SentencesMadeOfItsWordsParseAndDrawWhole) {
  const std::vector<std::string> sentences = sentence_list();
  EXPECT_GE(sentences.size(), 20u);
  for (const std::string& line : sentences) {
    SCOPED_TRACE(cp437_to_utf8(line));
    const analysis a = analyse(shipped_lexicon(), line);
    for (const std::string& word : a.words)
      EXPECT_FALSE(classes_of(shipped_lexicon(), word).empty()) << cp437_to_utf8(word);
    ASSERT_TRUE(a.drawn);
    std::vector<std::string> leaves;
    bool inside = true;
    collect_leaves(a.labelled, leaves, inside);
    EXPECT_EQ(leaves, a.words) << a.tree;
    EXPECT_TRUE(inside) << a.tree;
  }
}

TEST(ShippedLexicon, SentencesOfTheHelpAndTutorialBehaveAsTheySay) {
  // The tutorial has the user add "canta" and "alegre" first.
  lexicon lex;
  load_facts(lex, source_path("data/analisis.len"));
  lex.add_fact(word_class::verb, "canta");
  lex.add_fact(word_class::adj, "alegre");
  const std::pair<const char*, bool> cases[] = {
      {"la nena canta", true},
      {"la nena és alegre", true},
      {"el gat menja peix i dorm", true},
      {"el gat menja i dorm", false},
      {"el gat i el gos corren", false},
      {"el nen canta i balla", false},
      {"la mare dona un llibre al nen", false},
      {"el nen ha menjat", false},
      {"El gos menja carn", false},
  };
  for (const auto& [line, recognised] : cases)
    EXPECT_EQ(analyse(lex, utf8_to_cp437(line)).drawn, recognised) << line;
}

// The lines of a viewer text, each checked for what the viewer can show:
// code page 437 without control bytes, CR LF line ends, 76 columns.
std::vector<std::string> checked_viewer_lines(const std::string& relative) {
  const std::string bytes = file_bytes(relative);
  EXPECT_FALSE(bytes.empty()) << relative;
  EXPECT_FALSE(looks_like_utf8(bytes)) << relative << ": the viewer would read it as UTF-8";
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << relative << ": the last line has no CR LF";
      break;
    }
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    EXPECT_LE(line.size(), 76u) << relative << " line " << i + 1;
    for (const char ch : line) {
      const auto b = static_cast<unsigned char>(ch);
      EXPECT_FALSE(b < 0x20 || b == 0x7F)
          << relative << " line " << i + 1 << ": control byte " << static_cast<int>(b);
    }
  }
  return lines;
}

bool mentions(const std::vector<std::string>& lines, const std::string& text) {
  for (const std::string& line : lines)
    if (line.find(text) != std::string::npos) return true;
  return false;
}

TEST(ShippedTexts, HelpFitsTheViewerAndCoversTheProgram) {
  const std::vector<std::string> lines = checked_viewer_lines("data/analisis.hlp");
  const std::vector<std::string> wanted = {
      // the menu
      "ANALITZAR", "Carregar", "Esborrar", "Mostrar", "Actualitzar", "Gravar", "Editar", "Tutor",
      "Ajuda", "SORTIR",
      // the tree's labels
      "SN", "SV", "COMPL", "PN", "CLREL", "CLCONJ", "SP", "NUCL", "SUBS", "MODIF", "PREP", "???",
      "ADV", "ADJ", "DET", "VERB", "REFL", "REL", "CONJ", "NEXE",
      // the class names of the file and the labels of the word list
      "sust", "propio", "pronom", "rel", "art", "adj", "adv", "conjunc", "prepos", "verb",
      "substantiu", "nom propi", "relatiu", "article", "adjectiu", "adverbi", "conjunció"_cp,
      "preposició"_cp, "paraula desconeguda",
      // the keys
      "F8", "F10", "Esc", "Ctrl-Y", "Ctrl-Home", "Ctrl-End", "PgUp", "PgDn", "Ins", "Tab",
      // files and messages
      "analisis.len", "analisis.bak", "sust(\"avi\")", "NO CARREGAT", "NO TROBO",
      "VOCABULARI NO CARREGAT", "Línia"_cp, "Posició en l'arxiu"_cp, "Paraula no reconeguda",
      "FRASE NO RECONEGUDA", "Estàs segur (s/n)"_cp, "Desitja gravar les modificacions?",
      "NO PUC DONAR AJUDA"};
  for (const std::string& text : wanted) EXPECT_TRUE(mentions(lines, text)) << text;
}

TEST(ShippedTexts, TutorialFitsTheViewerAndWalksThroughAFirstSession) {
  const std::vector<std::string> lines = checked_viewer_lines("data/analisis.tut");
  const std::vector<std::string> wanted = {"Carregar",
                                           "el meu avi agafa el seu abric",
                                           "Paraula no reconeguda",
                                           "FRASE NO RECONEGUDA",
                                           "F8",
                                           "Mostrar",
                                           "Actualitzar",
                                           "cantar",
                                           "no_cant",
                                           "Gravar",
                                           "analisis.bak"};
  for (const std::string& text : wanted) EXPECT_TRUE(mentions(lines, text)) << text;
}

// The screens the viewer shows for a file: the first page, and the last
// page after Ctrl-End. The viewer runs in the work area as the help command
// opens it: window 2 (text area at screen row 2, column 2), white on blue.
std::vector<screen> viewer_pages(const std::string& relative) {
  scripted_terminal term;
  console con(term);
  con.open_window(2, 0x0E, 0x1E, "", 1, 1, 23, 78);
  con.set_window_attr(0x1F);
  std::vector<screen> shown;
  term.on_wait = [&](const screen& s) { shown.push_back(s); };
  term.extended(pc::scan::ctrl_end).key(pc::escape);
  view_text(con, read_file_text(source_path(relative)));
  return shown;
}

std::string screen_row(const screen& s, int row) {
  std::string text;
  for (int column = 2; column < 78; ++column)
    text += static_cast<char>(s.at(row, column).character);
  return text;
}

TEST(ShippedTexts, ViewerShowsEveryFileWhole) {
  for (const std::string relative : {"data/analisis.hlp", "data/analisis.tut"}) {
    SCOPED_TRACE(relative);
    std::vector<std::string> lines = checked_viewer_lines(relative);
    for (std::string& line : lines) line.resize(76, ' ');
    const std::vector<screen> pages = viewer_pages(relative);
    ASSERT_GE(pages.size(), 2u);
    // Twenty rows of text above the status line; the file is far longer.
    const int rows = 20;
    ASSERT_GT(lines.size(), static_cast<std::size_t>(rows));
    for (int r = 0; r < rows; ++r) {
      EXPECT_EQ(screen_row(pages[0], 2 + r), lines[static_cast<std::size_t>(r)]) << "row " << r;
      EXPECT_EQ(screen_row(pages[1], 2 + r),
                lines[lines.size() - rows + static_cast<std::size_t>(r)])
          << "row " << r;
    }
  }
}

}  // namespace
}  // namespace zv
