/*
 * Turns a page's request into the drawn readings of one sentence, and those into JSON. A JSON body
 * is flattened into the same fields as a query, and page_request_of_query checks them, leaving a
 * failure in the request's error. analyse_for_page returns early on that error; otherwise it
 * splits the text, picks a sentence, looks up its words and gives it to a page_work, which runs
 * the grammar's search and adds the readings one by one. The readings share one allowance of time
 * and cells; running out of either sets stopped and keeps the readings already added.
 */
#include "server/page_analysis.h"

#include <chrono>
#include <nlohmann/json.hpp>

#include "analysis/builtin_grammars.h"
#include "analysis/general_adapter.h"
#include "analysis/general_layout.h"
#include "analysis/grammar_search.h"
#include "analysis/readings.h"
#include "analysis/running_text.h"
#include "analysis/sentence_search.h"
#include "analysis/tree_display.h"
#include "base/utf8_check.h"
#include "grid/cp437.h"
#include "lexicon/tokenizer.h"
#include "lexicon/word_class.h"
#include "server/analyse_api.h"
#include "service/bounded_canvas.h"
#include "service/drawn_words.h"
#include "service/grammar_printer.h"
#include "service/latex_trees.h"
#include "service/tree_output.h"

namespace zv {
namespace {

using json = nlohmann::ordered_json;

// A page's request draws at most 4 Mi cells in all and searches for 3 s.
constexpr std::uint64_t page_cells = std::uint64_t{1} << 22;
// time_up's message spells out the 3 s, so the two must change together.
constexpr auto page_search_time = std::chrono::seconds(3);
// The limit is also written out in the error text of analyse_for_page.
constexpr std::size_t page_max_words = 127;
constexpr std::size_t page_max_bytes = 16 * 1024;

// A newline cannot continue a multi-byte character, so feeding one after the text exposes a
// character cut short at its very end.
bool is_utf8(std::string_view text) {
  utf8_check check;
  check.feed(text);
  check.feed("\n");
  return check.still_valid();
}

const char* catalan_class_name(word_class c) {
  switch (c) {
    case word_class::sust:
      return "substantiu";
    case word_class::propio:
      return "nom propi";
    case word_class::pronom:
      return "pronom";
    case word_class::rel:
      return "relatiu";
    case word_class::art:
      return "article";
    case word_class::adj:
      return "adjectiu";
    case word_class::adv:
      return "adverbi";
    case word_class::conjunc:
      return "conjunció";
    case word_class::prepos:
      return "preposició";
    case word_class::verb:
      return "verb";
  }
  // A value without a case above gives an empty name instead of running off the end of the
  // function.
  return "";
}

// The text is returned even when it is refused, so the caller must look at error, which stays
// untouched for a good text. Size is tested first, which bounds the scans that follow.
std::string checked_text(const std::string& text, std::string& error) {
  if (text.size() > page_max_bytes) {
    error = "el text passa de " + std::to_string(page_max_bytes >> 10) + " KB";
  } else if (!is_utf8(text)) {
    error = "el text no és UTF-8 vàlid";
  } else if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
    error = "el text és buit";
  }
  return text;
}

// Accepts 1 to 9999. The four-digit limit keeps stoul from overflowing, and the digits-only test
// keeps it from throwing. "0007" gives 7; "0" is refused, though n has been set to 0 by then.
bool sentence_number(const std::string& digits, std::size_t& n) {
  if (digits.empty() || digits.size() > 4 ||
      digits.find_first_not_of("0123456789") != std::string::npos)
    return false;
  n = std::stoul(digits);
  return n >= 1;
}

// The grid without the blank columns at its sides (the screen's margin).
grid_canvas cropped(const grid_canvas& g) {
  // A space whose attribute has any of the 0x70 bits set counts as drawn, so such a column is
  // kept.
  const auto blank_column = [&](int c) {
    for (int r = 0; r < g.rows(); ++r) {
      const cell& k = g.at(r, c);
      if ((k.character != ' ' && k.character != 0) || (k.attribute & 0x70) != 0) return false;
    }
    return true;
  };
  // The kept columns are left up to, but not including, right. With 80 columns and a drawing in 10
  // to 59, left ends at 10 and right at 60, giving a grid 50 wide. If every column is blank the
  // two meet and the width is 0.
  int left = 0, right = g.columns();
  while (left < right && blank_column(left)) ++left;
  while (right > left && blank_column(right - 1)) --right;
  if (left == 0 && right == g.columns()) return g;
  grid_canvas out(g.rows(), right - left);
  for (int r = 0; r < g.rows(); ++r)
    for (int c = left; c < right; ++c) out.at(r, c - left) = g.at(r, c);
  return out;
}

std::string trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return std::string(s);
}

// Per word of another grammar's tree, the label the general layout draws
// over it: its own leaf label, or else the nearest phrase's with a label
// (helpers of the grammar, without one, have no node of their own).
void collect_grammar_labels(const grammar_node& n, const std::string& above,
                            std::vector<std::optional<std::string>>& labels) {
  if (n.is_word) {
    const std::string own = trimmed(n.leaf_label);
    const std::string& label = own.empty() ? above : own;
    // A word number beyond the list is ignored, and a word with no label at any level above it
    // keeps its null.
    if (n.word < labels.size() && !label.empty()) labels[n.word] = cp437_to_utf8(label);
    return;
  }
  const std::string own = trimmed(n.label);
  for (const grammar_node& child : n.children)
    collect_grammar_labels(child, own.empty() ? above : own, labels);
}

// The work of one request. It keeps references to the lexicon and the word split, so both must
// outlive it, and its clock starts at construction, not when a run begins.
class page_work {
 public:
  page_work(const lexicon& lex, const word_split& split, const std::string& line, page_theme theme,
            bool sized_in_em)
      : lex_(lex),
        split_(split),
        root_label_(" " + line + " "),
        title_(cp437_to_utf8(line, true)),
        theme_(theme),
        sized_in_em_(sized_in_em),
        start_(std::chrono::steady_clock::now()) {}

  // Another grammar's readings in its search's order, each drawn whole by
  // the general layout.
  void run_with(const grammar& g, page_analysis& a) {
    each_distinct_grammar_parse(
        g, lex_, split_.words, split_.columns,
        [&](grammar_tree&& t) {
          // Set before drawing, so a sentence whose first drawing does not fit still counts as
          // recognised.
          a.recognised = true;
          // The reading after the last one allowed is not drawn; it only proves that more exist,
          // and returning true ends the search.
          if (a.readings.size() == page_max_readings) {
            a.more_readings = true;
            return true;
          }
          // Each canvas gets only the cells that earlier readings left over; add then checks
          // whether the drawing overflowed.
          bounded_canvas c(left());
          const drawn_node drawn = draw_general_tree(c, general_tree_of(t), root_label_);
          std::vector<std::optional<std::string>> labels(split_.words.size());
          collect_grammar_labels(t.root, "", labels);
          return !add(a, c, std::move(labels), {}, grammar_brackets(t), drawn,
                      trimmed(t.root.label));
        },
        [&] { return time_up(a); });
  }

  // The screen's reading first (what its search leaves drawn), then the
  // other readings that can be drawn, each drawn alone.
  void run(page_analysis& a) {
    bounded_canvas first_canvas(left());
    const analysis_outcome outcome =
        analyse_words(first_canvas, lex_, split_.words, split_.columns, root_label_);
    a.recognised = outcome.recognised;
    if (!outcome.recognised) return;
    // When the first drawing does not fit, the search for others is not started; add has already
    // set stopped.
    if (!add(a, *outcome.drawn, first_canvas)) return;
    // The search below can find the screen's reading again, so its bracket text is kept to
    // recognise it.
    const std::string first_parse = to_quoted_brackets(*outcome.tree);
    for_each_drawable_reading(
        lex_, split_.words, split_.columns,
        [&](sentence&& s) {
          // Tested before the limit on readings: otherwise meeting the first reading again with a
          // full list would wrongly report more readings.
          if (to_quoted_brackets(s) == first_parse) return false;
          if (a.readings.size() == page_max_readings) {
            a.more_readings = true;
            return true;
          }
          bounded_canvas c(left());
          drawn_node drawn;
          draw_tree(c, lex_, 4, 0, s, root_label_, &drawn);
          return !add(a, drawn, c);
        },
        [&] { return time_up(a); });
  }

 private:
  // Besides answering, this records why the search ended, so it belongs only where a true answer
  // really stops the search.
  bool time_up(page_analysis& a) const {
    if (std::chrono::steady_clock::now() - start_ < page_search_time) return false;
    a.stopped = "la cerca de lectures s'ha aturat als 3 s";
    return true;
  }

  // The comparison comes first because the unsigned subtraction would wrap to a huge allowance if
  // used_ had passed the limit.
  std::uint64_t left() const { return used_ >= page_cells ? 0 : page_cells - used_; }

  // Derives the labels and brackets from the drawn tree, then passes them to the other add. False
  // means that the search should end.
  bool add(page_analysis& a, const drawn_node& drawn, const bounded_canvas& c) {
    const std::vector<const drawn_node*> leaves = leaves_by_word(drawn, split_.columns);
    std::vector<std::optional<std::string>> labels;
    std::vector<std::string> not_shown;
    for (std::size_t i = 0; i < split_.words.size(); ++i) {
      // A word without a leaf in the drawing still gets a null entry, so labels[i] keeps belonging
      // to words[i].
      if (leaves[i] == nullptr) {
        labels.emplace_back();
        not_shown.push_back(cp437_to_utf8(split_.words[i], true));
      } else {
        labels.emplace_back(cp437_to_utf8(leaves[i]->label));
      }
    }
    return add(a, c, std::move(labels), std::move(not_shown), bracket_tree(drawn), drawn, "S");
  }

  // `drawn` and `root` give the LaTeX notations (the root's label: the
  // drawing shows the sentence there).
  bool add(page_analysis& a, const bounded_canvas& c,
           std::vector<std::optional<std::string>> labels, std::vector<std::string> not_shown,
           std::string brackets, const drawn_node& drawn, std::string_view root) {
    // The overflowing reading is dropped whole and not charged to used_.
    if (c.overflowed()) {
      a.stopped = "els dibuixos passen dels límits del servidor";
      return false;
    }
    int shift = 0;
    const grid_canvas grid = cropped(c.grid(shift));
    // Charged after cropping, so blank side columns cost nothing: 25 rows of 50 columns take 1,250
    // of the 4,194,304 cells. The casts make the product 64 bits wide.
    used_ += static_cast<std::uint64_t>(grid.rows()) * static_cast<std::uint64_t>(grid.columns());
    page_reading r;
    r.labels = std::move(labels);
    r.not_shown = std::move(not_shown);
    r.brackets = std::move(brackets);
    r.qtree = qtree_of(drawn, root);
    r.forest = forest_of(drawn, root);
    // Taken before the push_back, so numbering starts at 1 and the first drawing is arbre-1.
    const std::size_t number = a.readings.size() + 1;
    // The description reads r.brackets, so this must follow the move into it.
    r.svg = page_svg(grid, theme_,
                     {"arbre-" + std::to_string(number), title_,
                      "Lectura " + std::to_string(number) + ": " + r.brackets, sized_in_em_});
    a.readings.push_back(std::move(r));
    return true;
  }

  const lexicon& lex_;
  const word_split& split_;
  std::string root_label_, title_;
  page_theme theme_;
  bool sized_in_em_;
  std::chrono::steady_clock::time_point start_;
  std::uint64_t used_ = 0;
};

}  // namespace

// Stops at the first failure. The multimap is walked in order of name, so with several bad
// parameters the one reported is the first by name, not the first in the query.
page_request page_request_of_query(const std::multimap<std::string, std::string>& query) {
  page_request r;
  bool has_text = false;
  for (const auto& [name, value] : query) {
    if (query.count(name) > 1) {
      r.error = "el paràmetre " + name + " hi és més d'un cop";
    } else if (name == "frase") {
      r.text = checked_text(value, r.error);
      has_text = true;
    } else if (name == "n") {
      if (!sentence_number(value, r.sentence)) r.error = "n ha de ser un nombre des d'1";
    } else if (name == "tema") {
      if (!page_theme_named(value, r.theme)) r.error = "tema ha de ser fosc o clar";
    } else if (name == "gramatica") {
      // An empty value is accepted and leaves chosen_grammar as it was.
      if (!value.empty() && (r.chosen_grammar = builtin_grammar(value)) == nullptr)
        r.error = "gramàtica desconeguda: " + value + " (n'hi ha: " + builtin_grammar_names() + ")";
    } else if (name != "lectura") {
      // lectura is let through without being read here.
      r.error = "paràmetre desconegut";
    }
    if (!r.error.empty()) return r;
  }
  // Only an absent frase gets here; an empty one was already refused by checked_text.
  if (!has_text) r.error = "falta el paràmetre frase";
  return r;
}

page_request page_request_of_json(std::string_view body) {
  page_request r;
  if (!is_utf8(body)) {
    r.error = "el cos no és UTF-8 vàlid";
    return r;
  }
  // With exceptions turned off, malformed JSON comes back as a discarded value, caught by the next
  // test.
  const json request = json::parse(body, nullptr, false);
  if (request.is_discarded() || !request.is_object()) {
    r.error = "el cos ha de ser un objecte JSON";
    return r;
  }
  std::multimap<std::string, std::string> fields;
  for (const auto& [name, value] : request.items()) {
    if (value.is_string()) {
      fields.emplace(name, value.get<std::string>());
    } else if (value.is_number_unsigned()) {
      // Lets n be given as 2 or "2". Negative numbers, fractions, booleans, nulls and nested
      // values fall to the error below.
      fields.emplace(name, std::to_string(value.get<unsigned long>()));
    } else {
      r.error = name + " ha de ser un text";
      return r;
    }
  }
  return page_request_of_query(fields);
}

// Refusals return nullopt with error filled in. A search cut short is no refusal: it gives an
// analysis with stopped set.
std::optional<page_analysis> analyse_for_page(const lexicon& lex, const page_request& request,
                                              std::string& error) {
  if (!request.error.empty()) {
    error = request.error;
    return std::nullopt;
  }
  const std::vector<text_sentence> pieces =
      split_running_text(decode_text_file(plain_marks(request.text)), lex);
  if (pieces.empty()) {
    error = "el text no té cap paraula";
    return std::nullopt;
  }
  page_analysis a;
  for (const text_sentence& s : pieces) a.sentences.push_back(cp437_to_utf8(s.line, true));
  // A number past the end picks the last sentence: 9 of 3 becomes 3, and the answer carries that
  // index. The request's number must be at least 1, because the next line subtracts 1.
  a.index = std::min(request.sentence, pieces.size());
  const text_sentence& chosen = pieces[a.index - 1];
  a.sentence = cp437_to_utf8(chosen.line, true);
  a.original = cp437_to_utf8(chosen.original, true);
  for (const text_sentence::fold& f : chosen.folded)
    a.folded.push_back({cp437_to_utf8(f.written, true), cp437_to_utf8(f.taken, true)});
  for (const text_sentence::mark& m : chosen.left_out)
    a.left_out.push_back(cp437_to_utf8(m.text, true));
  const word_split split = split_words(chosen.line);
  // The limit applies to the chosen sentence alone; the whole text may hold more words.
  if (split.words.size() > page_max_words) {
    error = "la frase té més de 127 paraules, les que cap la línia del programa";
    return std::nullopt;
  }
  for (std::size_t i = 0; i < split.words.size(); ++i) {
    page_word w{cp437_to_utf8(split.words[i], true), split.columns[i], {}};
    // A word may collect several classes, or none when the lexicon lacks it.
    for (const word_class c : all_word_classes)
      if (lex.has_word(c, split.words[i])) w.classes.emplace_back(catalan_class_name(c));
    a.words.push_back(std::move(w));
  }
  const grammar& g =
      request.chosen_grammar != nullptr ? *request.chosen_grammar : served_grammar_or_default();
  page_work work(lex, split, chosen.line, request.theme, request.sized_in_em);
  if (is_default_grammar(g))
    work.run(a);
  else
    work.run_with(g, a);
  return a;
}

std::string page_analysis_json(const page_analysis& a) {
  json j;
  j["sentences"] = a.sentences;
  j["index"] = a.index;
  j["sentence"] = a.sentence;
  j["original"] = a.original;
  j["folded"] = json::array();
  for (const auto& f : a.folded) j["folded"].push_back({{"word", f.written}, {"as", f.taken}});
  j["left_out"] = a.left_out;
  j["words"] = json::array();
  for (const page_word& w : a.words)
    j["words"].push_back({{"word", w.word}, {"column", w.column}, {"classes", w.classes}});
  j["recognised"] = a.recognised;
  j["readings"] = json::array();
  for (const page_reading& r : a.readings) {
    json labels = json::array();
    // Null marks a word without a label and keeps the array in step with the words.
    for (const auto& l : r.labels) labels.push_back(l ? json(*l) : json(nullptr));
    j["readings"].push_back({{"labels", std::move(labels)},
                             {"not_shown", r.not_shown},
                             {"brackets", r.brackets},
                             {"svg", r.svg}});
  }
  j["more_readings"] = a.more_readings;
  j["stopped"] = a.stopped.empty() ? json(nullptr) : json(a.stopped);
  // Invalid UTF-8 in a string is replaced instead of making dump throw; -1 puts the whole object
  // on one line.
  return j.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
}

// Makes a lower-case name with single dashes: "El gat, negre!" gives "el-gat-negre". Only ASCII
// letters are lowered; bytes from 0x80 up pass unchanged.
std::string page_file_name(std::string_view sentence) {
  std::string out;
  bool dash = false;
  std::size_t letters = 0;
  for (std::size_t i = 0; i < sentence.size() && letters < 60; ++i) {
    const auto byte = static_cast<unsigned char>(sentence[i]);
    const bool kept = byte >= 0x80 || (byte >= '0' && byte <= '9') ||
                      (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z');
    if (!kept) {
      // The dash is only noted here and written before the next kept byte, so a run of separators
      // gives one dash and leading ones give none.
      dash = !out.empty();
      continue;
    }
    if (dash) out += '-';
    dash = false;
    out += static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte - 'A' + 'a' : byte);
    // Continuation bytes are not counted, so an accented letter counts once.
    if ((byte & 0xC0) != 0x80) ++letters;
  }
  // Letters are counted at their first byte, so the loop can stop right
  // after the first byte of the 60th: that byte alone goes.
  while (!out.empty() && (static_cast<unsigned char>(out.back()) & 0xC0) == 0xC0) out.pop_back();
  while (!out.empty() && out.back() == '-') out.pop_back();
  // A sentence with nothing to keep, such as "?!", still needs a name.
  return out.empty() ? "arbre" : out;
}

}  // namespace zv
