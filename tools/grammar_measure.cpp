// How well a grammar analyses Catalan, in figures:
//  --real FILE     (repeatable) running text (UTF-8, one or more sentences a line, "#"
//                  lines skipped): of the sentences whose words are all
//                  known, the share that the grammar recognises;
//  --school FILE   (repeatable) sentences bracketed by hand (bench/data/school_sentences.txt):
//                  bracket precision, recall and F1 of the grammar's trees
//                  against the hand's, labelled and unlabelled, and the
//                  sentences whose phrases are all exactly right;
//  --speed         the time of one analysis of each sentence (min, median,
//                  max), and of the analysis benchmark's 127-character lines.
// A phrase is compared by its label and the letters it covers (blanks left
// out, so "l'escola" is the same whether it was cut into one word or
// three); the words' own labels and the root are not compared.
//
// zorvalen-grammar-measure --lexicon FILE [--grammar NAME|FILE] [--real FILE]
//                          [--school FILE] [--speed] [--list]
// Without --grammar the program's own analysis and drawing are measured.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/builtin_grammars.h"
#include "analysis/general_adapter.h"
#include "analysis/grammar_search.h"
#include "analysis/running_text.h"
#include "analysis/sentence_search.h"
#include "grid/cp437.h"
#include "lexicon/lexicon_file.h"
#include "lexicon/tokenizer.h"
#include "lexicon/word_class.h"

namespace {

using namespace zv;

// A tree as brackets give it: a label and either words or children.
struct btree {
  // Empty for a bare word, and that is how the functions below tell a word from a phrase.
  std::string label;
  std::vector<std::string> words;  // a node of words only: a word's label
  std::vector<btree> children;
};

// A phrase as a stretch of letters, from included and to excluded. The default comparison goes by
// label, then from, then to, and sorting and intersecting in common() rely on it.
struct span {
  std::string label;
  std::size_t from = 0, to = 0;
  friend auto operator<=>(const span&, const span&) = default;
};

// Hand brackets (UTF-8): [LABEL word word] or [LABEL [..] [..]].
class bracket_reader {
 public:
  explicit bracket_reader(std::string_view text) : text_(text) {}
  // Calls itself for each inner bracket and returns at the matching close. A bare word becomes a
  // child without a label, never an entry in the bracket's own words: "[A [B x] y]" gives A two
  // children, B over the word x, and the word y.
  btree read() {
    skip();
    expect('[');
    btree t;
    t.label = token();
    for (;;) {
      skip();
      if (at_end()) throw std::runtime_error("unclosed bracket");
      if (text_[i_] == ']') {
        ++i_;
        return t;
      }
      if (text_[i_] == '[') {
        t.children.push_back(read());
      } else {
        btree w;
        // The character here is neither a blank nor a bracket, so token() takes at least one and
        // the loop moves on.
        w.words.push_back(token());
        t.children.push_back(std::move(w));
      }
    }
  }

 private:
  bool at_end() const { return i_ >= text_.size(); }
  void skip() {
    while (!at_end() && text_[i_] == ' ') ++i_;
  }
  void expect(char c) {
    if (at_end() || text_[i_] != c) throw std::runtime_error(std::string("expected ") + c);
    ++i_;
  }
  // A backslash keeps the next character as it is, so a word can hold a blank or a bracket. One at
  // the very end of the text stands for itself.
  std::string token() {
    std::string out;
    while (!at_end() && text_[i_] != ' ' && text_[i_] != '[' && text_[i_] != ']') {
      if (text_[i_] == '\\' && i_ + 1 < text_.size()) ++i_;
      out += text_[i_++];
    }
    return out;
  }
  // A view and not a copy: the line must outlive the reader. The tree it returns owns its strings
  // and may live longer.
  std::string_view text_;
  std::size_t i_ = 0;
};

// Gathers the words from left to right, the order in which the sentence is put together again.
void words_of(const btree& t, std::vector<std::string>& out) {
  for (const std::string& w : t.words) out.push_back(w);
  for (const btree& c : t.children) words_of(c, out);
}

// Counts bytes, so an accented letter in UTF-8 counts as two. That does no harm as long as both
// trees are in UTF-8, which is why the from_ functions convert.
std::size_t letters(const std::string& word) {
  std::size_t n = 0;
  for (const char c : word)
    if (c != ' ') ++n;
  return n;
}

// The phrases (nodes over labelled nodes; a node over words only is the
// words' label and is not counted), by letters.
std::size_t collect(const btree& t, std::size_t at, bool root, std::vector<span>& out) {
  // The argument at is the number of letters before this node, and the result the number after it,
  // which becomes the next sibling's start. In "[R [A [B el] [C gos]] [D dorm]]" B ends at 2 and C
  // at 5, so A is the span 0 to 5. B, C and D hold only words and R is the root, so A is the only
  // phrase.
  std::size_t end = at;
  for (const std::string& w : t.words) end += letters(w);
  bool phrase = false;
  for (const btree& c : t.children) {
    if (!c.label.empty()) phrase = true;
    end = collect(c, end, false, out);
  }
  if (phrase && !root) out.push_back({t.label, at, end});
  return end;
}

// Brings the program's own drawn tree into the form of the hand brackets, so that both go through
// the same counting.
btree from_drawn(const drawn_node& n) {
  btree t;
  t.label = cp437_to_utf8(n.label);
  if (n.leaf) {
    t.words.push_back(cp437_to_utf8(n.word));
    // A leaf without a label would look like a bare word, and the phrase above it would then not
    // be counted.
    if (t.label.empty()) t.label = "_";
    return t;
  }
  for (const drawn_node& c : n.children) t.children.push_back(from_drawn(c));
  return t;
}

btree from_general(const general_node& n) {
  btree t;
  t.label = cp437_to_utf8(n.label);
  if (n.is_word) {
    t.words.push_back(cp437_to_utf8(n.word));
    return t;
  }
  for (const general_node& c : n.children) {
    btree k = from_general(c);
    // A node that covers no word is dropped, or it would count as a phrase of no letters that no
    // hand bracket could match.
    if (!k.words.empty() || !k.children.empty()) t.children.push_back(std::move(k));
  }
  // A phrase over one unlabelled word is that word's label.
  if (t.children.size() == 1 && t.children[0].label.empty() && !t.children[0].words.empty()) {
    // The word is copied up before the child that holds it is cleared, which gives the node the
    // shape of a labelled leaf.
    t.words = t.children[0].words;
    t.children.clear();
  }
  return t;
}

// Writes the tree back in the notation of the hand brackets, words without a label bare, so the
// two can be compared by eye under --list.
std::string bracket_text(const btree& t) {
  std::string out = "[" + t.label;
  for (const std::string& w : t.words) out += " " + w;
  for (const btree& c : t.children)
    out += " " + (c.label.empty() && c.children.empty() ? c.words[0] : bracket_text(c));
  return out + "]";
}

// Puts both ways of analysing behind one call, so that the measurements need not know which is
// used. It keeps references only: the lexicon and the grammar must outlive it.
struct analyser {
  const lexicon& lex;
  const grammar* g = nullptr;  // nullptr: the program's own analysis

  std::optional<btree> analyse(const word_split& s, const std::string& line) const {
    if (g == nullptr) {
      // The program's own analysis needs a canvas. Each call gets a fresh one, and making it is
      // part of the time measured.
      grid_canvas c(23, 78);
      const analysis_outcome o = analyse_words(c, lex, s.words, s.columns, " " + line + " ");
      // Tested before the tree is taken, because o.drawn is read only for a recognised sentence.
      if (!o.recognised) return std::nullopt;
      return from_drawn(*o.drawn);
    }
    const auto t = first_grammar_parse(*g, lex, s.words, s.columns);
    if (!t) return std::nullopt;
    return from_general(general_tree_of(*t));
  }
};

// A word is known if at least one class has it. An empty list of words counts as known.
bool all_known(const lexicon& lex, const std::vector<std::string>& words) {
  return std::all_of(words.begin(), words.end(), [&](const std::string& w) {
    return std::any_of(all_word_classes.begin(), all_word_classes.end(),
                       [&](word_class c) { return lex.has_word(c, w); });
  });
}

// Skips empty lines and those with "#" as the very first character. A file that cannot be opened
// throws, which ends the run through the handler in main.
std::vector<std::string> lines_of(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::vector<std::string> out;
  std::string line;
  while (std::getline(in, line))
    if (!line.empty() && line[0] != '#') out.push_back(line);
  return out;
}

struct timing {
  std::vector<double> micros;
  std::string text() const {
    // Without this, front() and back() below would read from an empty vector.
    if (micros.empty()) return "-";
    // Sorted as a copy, since the function is const. The median is the element at size / 2, so of
    // four times it is the third smallest.
    std::vector<double> m = micros;
    std::sort(m.begin(), m.end());
    char buf[128];
    std::snprintf(buf, sizeof buf, "min %.1f us, median %.1f us, max %.1f us (%zu sentences)",
                  m.front(), m[m.size() / 2], m.back(), m.size());
    return buf;
  }
};

template <typename F>
double micros_of(F f) {
  // The steady clock never goes back, so a change of the system time cannot spoil a measurement.
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
      .count();
}

// Each figure narrows the one before: all sentences, those with every word known, those
// recognised. The share is taken over the known ones, so gaps in the lexicon do not count against
// the grammar.
void measure_real(const analyser& a, const std::string& path, bool speed, bool list) {
  long sentences = 0, known = 0, recognised = 0, long_known = 0, long_recognised = 0;
  timing t;
  for (const std::string& l : lines_of(path)) {
    for (const text_sentence& s : split_running_text(utf8_to_cp437(plain_marks(l)), a.lex)) {
      ++sentences;
      const word_split split = split_words(s.line);
      if (!all_known(a.lex, split.words)) continue;
      ++known;
      const bool is_long = split.words.size() >= 6;
      // A bool adds 0 or 1 here.
      long_known += is_long;
      std::optional<btree> tree;
      // The tree leaves the timed function through the capture, so turning the result into
      // brackets is inside the time too.
      const double us = micros_of([&] { tree = a.analyse(split, s.line); });
      if (speed) t.micros.push_back(us);
      if (tree) {
        ++recognised;
        long_recognised += is_long;
      }
      if (list)
        std::cout << (tree ? "  + " : "  - ") << cp437_to_utf8(s.line)
                  << (tree ? "  " + bracket_text(*tree) : "") << '\n';
    }
  }
  // With no known sentence the share is given as 0 instead of dividing by zero.
  std::printf(
      "real text %s: %ld sentences, %ld with every word known, %ld recognised (%.1f%%);"
      " of those with 6 or more words: %ld known, %ld recognised (%.1f%%)\n",
      path.c_str(), sentences, known, recognised,
      known ? 100.0 * static_cast<double>(recognised) / static_cast<double>(known) : 0.0,
      long_known, long_recognised,
      long_known ? 100.0 * static_cast<double>(long_recognised) / static_cast<double>(long_known)
                 : 0.0);
  if (speed) std::printf("  time of one analysis: %s\n", t.text().c_str());
}

// The size of the intersection of two sorted multisets.
std::size_t common(const std::vector<span>& a, const std::vector<span>& b, bool labelled) {
  // For the unlabelled score the labels are blanked, and two phrases match when they cover the
  // same letters. This comes before sorting, since it changes the order.
  auto key = [&](const span& s) { return labelled ? s : span{"", s.from, s.to}; };
  std::vector<span> x, y;
  for (const span& s : a) x.push_back(key(s));
  for (const span& s : b) y.push_back(key(s));
  std::sort(x.begin(), x.end());
  std::sort(y.begin(), y.end());
  std::vector<span> both;
  // Repeated spans match one to one. A phrase that is the only child of another covers the same
  // letters, so without labels it gives two equal spans, and both count only if the other tree has
  // two as well.
  std::set_intersection(x.begin(), x.end(), y.begin(), y.end(), std::back_inserter(both));
  return both.size();
}

// The hand tree supplies both the sentence to analyse and the answer. Its words are joined into
// plain text, which goes through the same splitting as running text, so the program's own cutting
// into words is measured as well.
void measure_school(const analyser& a, const std::string& path, bool speed, bool list) {
  long sentences = 0, known = 0, recognised = 0, exact = 0, exact_labelled = 0;
  std::size_t gold = 0, test = 0, right = 0, right_labelled = 0;
  timing t;
  for (const std::string& l : lines_of(path)) {
    const btree hand = bracket_reader(l).read();
    std::vector<std::string> words;
    words_of(hand, words);
    std::string sentence;
    for (const std::string& w : words) {
      // No blank after an apostrophe: "l'" and "escola" become "l'escola".
      if (!sentence.empty() && sentence.back() != '\'') sentence += ' ';
      sentence += w;
    }
    sentence += '.';
    ++sentences;
    std::vector<span> g;
    collect(hand, 0, true, g);
    // Added before the analysis, so the phrases of a sentence that gets no tree still count and
    // lower the recall.
    gold += g.size();
    const auto pieces = split_running_text(utf8_to_cp437(sentence), a.lex);
    std::optional<btree> tree;
    // A sentence cut into several pieces has no single tree to compare, so it counts as not
    // recognised.
    if (pieces.size() == 1) {
      const word_split split = split_words(pieces[0].line);
      if (all_known(a.lex, split.words)) {
        ++known;
        const double us = micros_of([&] { tree = a.analyse(split, pieces[0].line); });
        if (speed) t.micros.push_back(us);
      }
    }
    // Stays empty without a tree, so such a sentence adds nothing to the phrases found or right.
    std::vector<span> p;
    if (tree) {
      ++recognised;
      collect(*tree, 0, true, p);
    }
    test += p.size();
    const std::size_t r = common(g, p, false), rl = common(g, p, true);
    right += r;
    right_labelled += rl;
    // Equal to both sizes means no phrase missing and none too many. The tree itself is required
    // as well, or a hand sentence without phrases would pass as exact with no analysis at all.
    const bool is_exact = tree && r == g.size() && r == p.size();
    exact += is_exact;
    exact_labelled += tree && rl == g.size() && rl == p.size();
    if (list)
      std::cout << (is_exact ? "  = "
                    : tree   ? "  ~ "
                             : "  - ")
                << sentence << "\n      hand " << bracket_text(hand) << "\n      got  "
                << (tree ? bracket_text(*tree) : "-") << '\n';
  }
  // Gives 0 when there is nothing to divide by, as when no sentence got a tree.
  const auto ratio = [](std::size_t x, std::size_t y) {
    return y ? static_cast<double>(x) / static_cast<double>(y) : 0.0;
  };
  const auto f1 = [](double p, double r) { return p + r > 0 ? 2 * p * r / (p + r) : 0.0; };
  // Taken over the phrases of the whole file and not averaged by sentence, so longer sentences
  // weigh more. With 6 right of 8 found and 12 by hand, precision is 0.75, recall 0.5 and F1 0.6.
  const double p = ratio(right, test), r = ratio(right, gold);
  const double pl = ratio(right_labelled, test), rl = ratio(right_labelled, gold);
  std::printf(
      "school sentences %s: %ld sentences, %ld with every word known, %ld recognised;"
      " %zu hand phrases, %zu phrases in the trees\n",
      path.c_str(), sentences, known, recognised, gold, test);
  std::printf("  unlabelled: precision %.3f, recall %.3f, F1 %.3f; exact %ld of %ld\n", p, r,
              f1(p, r), exact, sentences);
  std::printf("  labelled:   precision %.3f, recall %.3f, F1 %.3f; exact %ld of %ld\n", pl, rl,
              f1(pl, rl), exact_labelled, sentences);
  if (speed) std::printf("  time of one analysis: %s\n", t.text().c_str());
}

// The analysis benchmark's lexicon and lines (bench/analysis_bench.cpp):
// every letter in every class, then 63 one-letter words and an unknown one
// (no parse) or none (recognised).
void measure_benchmark_lines(const grammar* g) {
  static const char* const letters = "abcdefghijklmnopqrstuvwxyz";
  for (const int times : {1, 50}) {
    // Built anew for each size. The large one first takes a million made-up words, dealt to the
    // classes in turn, and then each letter 50 times in every class, to show whether repeated and
    // unrelated entries slow the analysis.
    lexicon lex;
    if (times > 1)
      for (int k = 0; k < 1000000; ++k)
        lex.add_fact(all_word_classes[static_cast<std::size_t>(k) % word_class_count],
                     "mot" + std::to_string(k));
    for (const word_class c : all_word_classes)
      for (int l = 0; l < 26; ++l)
        for (int t = 0; t < times; ++t) lex.add_fact(c, std::string(1, letters[l]));
    for (const char* tail : {"zz", ""}) {
      std::string line;
      // The 63 words go through the alphabet twice and then on to k. Each may be of any class,
      // which leaves the analysis as much choice as the lexicon can give.
      for (int k = 0; k < 63; ++k) line += std::string(1, letters[k % 26]) + " ";
      line += tail;
      const word_split s = split_words(line);
      const analyser a{lex, g};
      timing t;
      bool recognised = false;
      // Five runs of the same line, so the median is the third fastest and one slow run does not
      // move it.
      for (int run = 0; run < 5; ++run)
        t.micros.push_back(micros_of([&] { recognised = a.analyse(s, line).has_value(); }));
      std::printf("  benchmark line, %zu characters, every class %s, %s: %s -> %s\n", line.size(),
                  times == 1 ? "once" : "50 times (1,000,000 other entries)",
                  *tail ? "last word unknown" : "all known", recognised ? "recognised" : "not",
                  t.text().c_str());
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string lexicon_path, grammar_name;
  std::vector<std::string> real, school;
  bool speed = false, list = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Moves i on to the value, so that the loop does not take it for an option next time.
    const auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw std::runtime_error(arg + " needs a value");
      return argv[++i];
    };
    if (arg == "--lexicon") {
      lexicon_path = value();
    } else if (arg == "--grammar") {
      grammar_name = value();
    } else if (arg == "--real") {
      real.push_back(value());
    } else if (arg == "--school") {
      school.push_back(value());
    } else if (arg == "--speed") {
      speed = true;
    } else if (arg == "--list") {
      list = true;
    } else {
      // Any argument not known ends here with status 2, before a file is read.
      std::cerr << "usage: zorvalen-grammar-measure --lexicon FILE [--grammar NAME|FILE]"
                   " [--real FILE] [--school FILE] [--speed] [--list]\n";
      return 2;
    }
  }
  try {
    lexicon lex;
    // With no path the lexicon stays empty and no word of a text is known. The benchmark lines
    // build their own lexicons and do not need it.
    if (!lexicon_path.empty()) load_facts(lex, lexicon_path);
    // Stays null unless a grammar is named, and null is what makes the analyser use the program's
    // own analysis.
    const grammar* g = nullptr;
    if (!grammar_name.empty()) {
      const result<const grammar*> chosen = choose_grammar(grammar_name);
      if (!chosen) {
        std::cerr << grammar_error_text(chosen.error()) << '\n';
        return 2;
      }
      g = *chosen;
    }
    std::printf("grammar: %s\n", g ? grammar_name.c_str() : "the program's own (default)");
    // Holds a reference to lex, so it has to stay within this block.
    const analyser a{lex, g};
    // All the running texts come first, then the school files, then the benchmark lines, whatever
    // the order of the options.
    for (const std::string& path : real) measure_real(a, path, speed, list);
    for (const std::string& path : school) measure_school(a, path, speed, list);
    if (speed) measure_benchmark_lines(g);
  } catch (const std::exception& e) {
    std::cerr << "zorvalen-grammar-measure: " << e.what() << '\n';
    return 2;
  }
  return 0;
}
