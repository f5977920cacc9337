#pragma once
// What the page at "/" shows of a text: its sentences (as `analyse --text`
// cuts them), and for one of them what was folded or left out, its words
// with the label that each reading's tree gives it and the classes the
// lexicon holds it in, and each reading drawn as a tree of its own with the
// words that its drawing does not show. The page asks for it as JSON
// (/api/pagina); without scripts the server writes it into the page.
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "analysis/grammar_file.h"
#include "lexicon/lexicon.h"
#include "server/page_svg.h"

namespace zv {

struct page_request {
  std::string text;          // UTF-8, as typed
  std::size_t sentence = 1;  // which sentence of the text, from 1
  page_theme theme = page_theme::dark;
  bool sized_in_em = true;  // the trees for the page; a file's in pixels
  // The built-in grammar that gramatica names; nullptr (not named, or
  // named empty) for the server's (serve --grammar, else the default).
  const grammar* chosen_grammar = nullptr;
  std::string error;  // in Catalan; empty when the request is good
};

// From a query (frase, n, tema, gramatica; lectura is the page's own and
// is let through) or a JSON body with the same names.
page_request page_request_of_query(const std::multimap<std::string, std::string>& query);
page_request page_request_of_json(std::string_view body);

struct page_word {
  std::string word;  // UTF-8
  int column = 0;
  std::vector<std::string> classes;  // the lexicon's, named in Catalan
};

struct page_reading {
  std::vector<std::optional<std::string>> labels;  // per word: its leaf's label, if drawn
  std::vector<std::string> not_shown;              // words the drawing leaves out
  std::string brackets;                            // [S [SN ...] ...]
  std::string qtree, forest;                       // for LaTeX (latex_trees.h); not in the JSON
  std::string svg;
};

struct page_analysis {
  std::vector<std::string> sentences;  // of the text, as analysed (UTF-8)
  std::size_t index = 0;               // the one analysed, from 1
  std::string sentence, original;      // UTF-8
  struct fold {
    std::string written, taken;
  };
  std::vector<fold> folded;
  std::vector<std::string> left_out;
  std::vector<page_word> words;
  bool recognised = false;
  std::vector<page_reading> readings;
  bool more_readings = false;  // the search stopped at the page's count
  std::string stopped;         // why the search stopped early, in Catalan
};

// At most this many readings are drawn for the page.
inline constexpr std::size_t page_max_readings = 12;

// The analysis, or an error (in Catalan) in `error`.
std::optional<page_analysis> analyse_for_page(const lexicon& lex, const page_request& request,
                                              std::string& error);

std::string page_analysis_json(const page_analysis& a);

// "el-gat-dorm": the sentence as a file name, without its extension.
std::string page_file_name(std::string_view sentence);

}  // namespace zv
