/*
 * Turns an HTTP request into arguments for the command line's analysis, runs that in memory and
 * wraps its output as an HTTP answer. The query and the JSON body are read by separate functions
 * into the same fields, which arguments_of checks and puts in order: options, "--", sentences. A
 * refused request carries its answer in error and has no arguments, so error.status must be looked
 * at before run_analysis. Each run has its own streams; what runs share is the lexicon and the
 * served grammar.
 */
#include "shell/server/analyse_api.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <sstream>

#include "analysis/builtin_grammars.h"
#include "lexicon/tokenizer.h"
#include "shell/analyse_cli.h"
#include "shell/cli_io.h"
#include "toolkit/cp437.h"
#include "toolkit/utf8_check.h"

namespace zv {
namespace {

using json = nlohmann::json;

bool is_utf8(std::string_view text) {
  utf8_check check;
  check.feed(text);
  // A sequence cut short at the end shows on the byte after it.
  check.feed("\n");
  return check.still_valid();
}

// The fields of a request before they become arguments.
struct fields {
  std::vector<std::string> sentences;
  std::string format;
  std::string all;  // digits, "" when not asked
  bool text = false;
  std::string grammar;  // a built-in grammar's name, "" when not asked
};

analyse_arguments bad(std::string_view message) {
  analyse_arguments a;
  a.error = json_error(400, message);
  return a;
}

// The checks common to both kinds of request. An empty format, all or grammar counts as not asked
// and adds no argument.
analyse_arguments arguments_of(const fields& f) {
  if (f.sentences.empty()) return bad("falta el paràmetre frase");
  for (const std::string& sentence : f.sentences) {
    if (!is_utf8(sentence)) return bad("la frase no és UTF-8 vàlid");
    if (sentence.find_first_not_of(" \t\r\n") == std::string::npos) return bad("la frase és buida");
    // Words are counted on the decoded text with the tokenizer's own cutting, so 1000 words pass
    // and 1001 are refused.
    if (split_words(decode_text_file(sentence)).words.size() > api_max_words)
      return bad("la frase té més de 1000 paraules");
  }
  analyse_arguments a;
  // The format is not checked against a list here: if the command fails on it, run_analysis
  // answers 400.
  a.format = f.format;
  if (!f.format.empty()) a.args.insert(a.args.end(), {"--format", f.format});
  if (!f.all.empty()) a.args.insert(a.args.end(), {"--all", f.all});
  if (f.text) a.args.emplace_back("--text");
  if (!f.grammar.empty()) {
    if (builtin_grammar(f.grammar) == nullptr)
      return bad("gramàtica desconeguda: " + f.grammar + " (n'hi ha: " + builtin_grammar_names() +
                 ")");
    a.args.insert(a.args.end(), {"--grammar", f.grammar});
  }
  // Whatever a sentence holds, it is a sentence, never an option.
  a.args.emplace_back("--");
  a.args.insert(a.args.end(), f.sentences.begin(), f.sentences.end());
  return a;
}

}  // namespace

// Relies on the "--" that arguments_of always adds: "--all" counts as an option only before it,
// and what follows is sentences. The sum is in bytes, so an accented letter in UTF-8 counts as two
// or more. Sentences of 100 and 27 bytes make 127 and are small; one byte more is not. A refused
// request has no "--" and gives false.
bool is_small_analysis(const analyse_arguments& request) {
  const auto sentences = std::find(request.args.begin(), request.args.end(), "--");
  if (sentences == request.args.end() ||
      std::find(request.args.begin(), sentences, "--all") != sentences)
    return false;
  std::size_t characters = 0;
  for (auto s = sentences + 1; s != request.args.end(); ++s) characters += s->size();
  return characters <= small_analysis_characters;
}

namespace {

// The answer being made, up to api_max_answer_bytes: what comes after is
// dropped, and the answer is then an error.
class capped_answer : public std::streambuf {
 public:
  std::string take() { return std::move(text_); }
  bool overflowed() const { return overflowed_; }

 protected:
  std::streamsize xsputn(const char* data, std::streamsize n) override {
    const auto size = static_cast<std::size_t>(n);
    // Once a piece has been dropped, all later ones are too, even those that would fit, so the
    // text never has a gap.
    if (overflowed_ || text_.size() + size > api_max_answer_bytes) {
      overflowed_ = true;
      return n;  // taken, so that the analysis ends as it would
    }
    text_.append(data, size);
    return n;
  }
  int_type overflow(int_type c) override {
    // The buffer has no put area, so single characters arrive here one at a time; passing them to
    // xsputn holds them to the same limit.
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    xsputn(&ch, 1);
    return c;
  }

 private:
  std::string text_;
  bool overflowed_ = false;
};

// A count of readings from 1 to api_max_readings.
bool is_count(std::string_view digits) {
  // Six digits at most, tested before the conversion, keep std::stoul from throwing on a huge
  // number. Leading zeros pass: "007" is 7.
  if (digits.empty() || digits.size() > 6 ||
      digits.find_first_not_of("0123456789") != std::string_view::npos)
    return false;
  const unsigned long n = std::stoul(std::string(digits));
  return n >= 1 && n <= api_max_readings;
}

}  // namespace

namespace {
const grammar* served_grammar = nullptr;
}  // namespace

// Only the address is kept, so the grammar must outlive every later run_analysis.
void serve_grammar(const grammar& g) { served_grammar = &g; }

http_answer json_error(int status, std::string_view message) {
  return {status, "application/json",
          json{{"error", std::string(message)}, {"status", status}}.dump() + "\n"};
}

analyse_arguments arguments_of_query(const std::multimap<std::string, std::string>& query) {
  fields f;
  for (const auto& [name, value] : query) {
    // The multimap keeps repeated names, so a second "format" is refused even when both values are
    // equal.
    if (query.count(name) > 1) return bad("el paràmetre " + name + " hi és més d'un cop");
    if (name == "frase") {
      f.sentences.push_back(value);
    } else if (name == "format") {
      f.format = value;
    } else if (name == "all") {
      if (!is_count(value)) return bad("all ha de ser un nombre de 1 a 100");
      f.all = value;
    } else if (name == "grammar") {
      f.grammar = value;
    } else if (name == "text") {
      if (value != "true" && value != "false" && value != "1" && value != "0")
        return bad("text ha de ser true o false");
      f.text = value == "true" || value == "1";
    } else {
      return bad("paràmetre desconegut: " + name);
    }
  }
  if (!is_utf8(f.format)) return bad("el format no és UTF-8 vàlid");
  return arguments_of(f);
}

analyse_arguments arguments_of_json(std::string_view body) {
  // Invalid UTF-8 inside a string is a parse error of its own.
  if (!is_utf8(body)) return bad("el cos no és UTF-8 vàlid");
  // The false turns exceptions off: bad JSON comes back as a discarded value, which the next line
  // tests.
  const json request = json::parse(body, nullptr, false);
  if (request.is_discarded()) return bad("el cos no és JSON vàlid");
  if (!request.is_object()) return bad("el cos ha de ser un objecte JSON");
  fields f;
  for (const auto& [name, value] : request.items()) {
    if (name == "frase") {
      if (!value.is_string()) return bad("frase ha de ser un text");
      f.sentences.push_back(value.get<std::string>());
    } else if (name == "frases") {
      if (!value.is_array() || value.empty()) return bad("frases ha de ser una llista de textos");
      for (const json& sentence : value) {
        if (!sentence.is_string()) return bad("frases ha de ser una llista de textos");
        f.sentences.push_back(sentence.get<std::string>());
      }
    } else if (name == "format") {
      if (!value.is_string()) return bad("format ha de ser un text");
      f.format = value.get<std::string>();
    } else if (name == "all") {
      // Only a JSON number without sign or fraction gets here: -1, 2.0 and "5" are refused. It is
      // then written as digits, so that is_count sets the same range as for a query.
      if (!value.is_number_unsigned() || !is_count(std::to_string(value.get<unsigned long>())))
        return bad("all ha de ser un nombre de 1 a 100");
      f.all = std::to_string(value.get<unsigned long>());
    } else if (name == "grammar") {
      if (!value.is_string()) return bad("grammar ha de ser un text");
      f.grammar = value.get<std::string>();
    } else if (name == "text") {
      if (!value.is_boolean()) return bad("text ha de ser true o false");
      f.text = value.get<bool>();
    } else {
      return bad("camp desconegut: " + name);
    }
  }
  // Tested after the loop, since only then are both names known; otherwise the sentences of both
  // fields would be analysed together.
  if (request.contains("frase") && request.contains("frases"))
    return bad("cal frase o frases, no totes dues");
  return arguments_of(f);
}

// The tests go from the gravest down: a failed command is 400, a bound that was reached or an
// answer that is too long is 422, and only then is the output given. Any status other than
// failure, such as that of a sentence not recognised, still leads to 200.
http_answer run_analysis(const lexicon& lex, const analyse_arguments& request) {
  std::istringstream in;
  capped_answer answer;
  std::ostream out(&answer);
  std::ostringstream err;
  cli_io io{in, out, err, false};
  const int status = analyse_command_line(request.args, io, lex, api_bounds, served_grammar);
  std::string message = err.str();
  const std::string prefix = "zorvalen analyse: ";
  // Only the first line is kept, without the command's name: "zorvalen analyse: X\nY" becomes "X".
  if (message.rfind(prefix, 0) == 0) message.erase(0, prefix.size());
  if (const auto end = message.find('\n'); end != std::string::npos) message.erase(end);
  if (status == exit_status::failure)
    return json_error(400, message.empty() ? "arguments dolents" : message);
  // A bound that was reached is told on the error stream of a run that
  // went on: the answer would not hold all that was asked.
  if (!message.empty())
    return json_error(422, "l'anàlisi passa dels límits del servidor (" + message + ")");
  // The shift turns bytes into whole megabytes: 8388608 >> 20 is 8.
  if (answer.overflowed())
    return json_error(422, "la resposta passaria de " + std::to_string(api_max_answer_bytes >> 20) +
                               " MB, el límit del servidor");
  std::string body = answer.take();
  std::string type = "text/plain; charset=utf-8";
  if (request.format == "json") {
    // One object per sentence, a line each: one line is JSON, more are JSON lines.
    const auto lines = std::count(body.begin(), body.end(), '\n');
    // Two sentences give two lines and so the JSON lines type; a single line stays plain JSON.
    type = lines > 1 ? "application/x-ndjson" : "application/json";
  } else if (request.format == "svg") {
    type = "image/svg+xml";
  }
  return {200, type, std::move(body)};
}

}  // namespace zv
