#include "shell/analyse_cli.h"

#include <string_view>

#include "analysis/parse_tree.h"
#include "analysis/sentence_search.h"
#include "lexicon/lexicon.h"
#include "lexicon/tokenizer.h"
#include "lexicon/word_classes.h"
#include "shell/cli_lexicon.h"
#include "shell/cli_options.h"
#include "shell/tree_output.h"
#include "toolkit/cp437.h"

namespace zv {

const char* const analyse_usage =
    "Usage: zorvalen analyse [--lexicon FILE] [--format text|brackets|json] [SENTENCE ...]\n"
    "Analyses each SENTENCE, or each line of standard input when none is given, with\n"
    "the lexicon FILE (default: analisis.len), as the screen does but asking nothing:\n"
    "a word that no class holds stays unknown. Prints the words with their classes,\n"
    "then the tree: text (the rows the screen draws), brackets or json (one object\n"
    "per line). Input is UTF-8 or code page 437, output UTF-8.\n"
    "Exit status: 0 when every sentence was recognised, 1 when some was not, 2 on\n"
    "bad arguments or a bad lexicon file.\n";

namespace {

// The window's text area, where the screen draws the tree.
constexpr int tree_rows = 23;
constexpr int tree_columns = 78;

// The screen's line holds at most 127 characters, so at most 127 words;
// lines of standard input can be far longer, and the search's chart grows
// with the square of the words. Longer sentences are refused, not analysed.
constexpr std::size_t max_sentence_words = 1000;

// The screen's message, without the blanks around it.
constexpr std::string_view not_recognised_text = ">> FRASE NO RECONEGUDA  <<";

enum class output_format { text, brackets, json };

std::optional<output_format> format_named(std::string_view name) {
  if (name == "text") return output_format::text;
  if (name == "brackets") return output_format::brackets;
  if (name == "json") return output_format::json;
  return std::nullopt;
}

std::string trimmed_right(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// A sentence as the program keeps it: code page 437, without the carriage
// returns of a CR LF line end.
std::string sentence_of(std::string_view bytes) {
  std::string plain;
  for (const char ch : bytes)
    if (ch != '\r') plain += ch;
  return decode_text_file(plain);
}

class sentence_printer {
 public:
  sentence_printer(const lexicon& lex, output_format format, bool colour, std::ostream& out)
      : lex_(lex), format_(format), colour_(colour), out_(out) {}

  // Analyses one sentence and prints it; whether it was recognised.
  bool print(const std::string& line) {
    const word_split split = split_words(line);
    if (split.words.size() > max_sentence_words) return print_too_long(line, split.words.size());
    grid_canvas grid(tree_rows, tree_columns, cell{' ', 0x07});
    const analysis_outcome outcome =
        analyse_words(grid, lex_, split.words, split.columns, " " + line + " ");
    text_.clear();
    if (format_ == output_format::json) {
      append_json(line, split, outcome, grid);
    } else {
      if (sentences_ > 0) text_ += '\n';
      for (const std::string& word : split.words)
        text_ += cp437_to_utf8(word, true) + " : " +
                 trimmed_right(cp437_to_utf8(word_class_label(lex_, word))) + "\n";
      if (!outcome.recognised) {
        text_ += not_recognised_text;
        text_ += '\n';
      } else if (format_ == output_format::text) {
        text_ += '\n';
        text_ += canvas_text(grid, colour_);
      } else {
        text_ += bracket_tree(*outcome.drawn) + "\n";
      }
    }
    ++sentences_;
    out_ << text_;
    return outcome.recognised;
  }

 private:
  bool print_too_long(const std::string& line, std::size_t words) {
    if (format_ == output_format::json) {
      out_ << "{\"sentence\":" << json_string(line)
           << ",\"words\":[],\"recognised\":false,\"outcome\":\"too long\",\"parse\":null,"
           << "\"tree\":null,\"rows\":null}\n";
    } else {
      if (sentences_ > 0) out_ << '\n';
      out_ << "sentence too long: " << words << " words (at most " << max_sentence_words << ")\n";
    }
    ++sentences_;
    return false;
  }

  void append_json(const std::string& line, const word_split& split,
                   const analysis_outcome& outcome, const grid_canvas& grid) {
    text_ += "{\"sentence\":" + json_string(line) + ",\"words\":[";
    for (std::size_t i = 0; i < split.words.size(); ++i) {
      const std::string& word = split.words[i];
      if (i > 0) text_ += ',';
      text_ += "{\"word\":" + json_string(word) +
               ",\"column\":" + std::to_string(split.columns[i]) +
               ",\"class\":" + json_string(trimmed_right(word_class_label(lex_, word))) +
               ",\"classes\":[";
      bool first = true;
      for (const word_class c : all_word_classes) {
        if (!lex_.has_word(c, word)) continue;
        text_ += first ? "\"" : ",\"";
        text_ += class_name(c);
        text_ += '"';
        first = false;
      }
      text_ += "]}";
    }
    text_ += "],\"recognised\":";
    text_ += outcome.recognised ? "true" : "false";
    text_ += ",\"outcome\":";
    text_ += outcome.recognised ? "\"recognised\"" : "\"not recognised\"";
    if (outcome.recognised) {
      text_ += ",\"parse\":" + json_string(to_brackets(*outcome.tree)) + ",\"tree\":";
      append_json_tree(text_, *outcome.drawn);
      text_ += ",\"rows\":[";
      const std::string rows = canvas_text(grid, false);
      std::size_t from = 0;
      for (std::size_t end; (end = rows.find('\n', from)) != std::string::npos; from = end + 1) {
        if (from > 0) text_ += ',';
        text_ += json_string_of_utf8(std::string_view(rows).substr(from, end - from));
      }
      text_ += ']';
    } else {
      text_ += ",\"parse\":null,\"tree\":null,\"rows\":null";
    }
    text_ += "}\n";
  }

  const lexicon& lex_;
  output_format format_;
  bool colour_;
  std::ostream& out_;
  std::string text_;
  long sentences_ = 0;
};

}  // namespace

int analyse_command_line(const std::vector<std::string>& args, cli_io& io) {
  const parsed_options options = parse_options(args, {{"lexicon"}, {"format"}, {"help", false}});
  if (options.has("help")) {
    io.out << analyse_usage;
    return exit_status::ok;
  }
  const auto format = format_named(options.value_or("format", "text"));
  if (!options.error.empty() || !format) {
    io.err << "zorvalen analyse: "
           << (options.error.empty() ? "unknown format " + options.value_or("format", "") +
                                           " (text, brackets or json)"
                                     : options.error)
           << "\nTry 'zorvalen analyse --help'.\n";
    return exit_status::failure;
  }

  lexicon lex;
  if (!load_lexicon_for_cli(lex, options.value_or("lexicon", "analisis.len"), io.err))
    return exit_status::failure;

  sentence_printer printer(lex, *format, io.colour, io.out);
  bool all_recognised = true;
  if (!options.operands.empty()) {
    for (const std::string& operand : options.operands)
      all_recognised = printer.print(sentence_of(operand)) && all_recognised;
  } else {
    // An empty line is skipped, as it holds no sentence (on the screen it
    // leaves the analysis); a line of blanks is a sentence there, and here.
    std::string line;
    while (std::getline(io.in, line)) {
      const std::string sentence = sentence_of(line);
      if (sentence.empty()) continue;
      all_recognised = printer.print(sentence) && all_recognised;
    }
  }
  return all_recognised ? exit_status::ok : exit_status::not_recognised;
}

}  // namespace zv
