/*
 * Turns a GET's query or a POST's JSON body into an api_request, runs the analysis on it and makes
 * the HTTP answer. Both readers check the fields as they meet them and end in checked(), which
 * tests the sentences; a failure comes back as an error value that refused() turns into a 400.
 * run_analysis collects the output in a capped buffer and answers 200, or 422 when a bound or the
 * cap was reached. The one thing kept between requests is the pointer to the served grammar.
 */
#include "server/analyse_api.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>

#include "analysis/builtin_grammars.h"
#include "base/utf8_check.h"
#include "grid/cp437.h"
#include "lexicon/tokenizer.h"
#include "service/analysis_service.h"
#include "service/output_sink.h"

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

error bad(error_kind kind, std::string subject = {}) {
  error e{kind};
  e.subject = std::move(subject);
  return e;
}

// The checks that every request's sentences pass, whichever way they came.
result<api_request> checked(api_request r) {
  if (r.sentences.empty()) return bad(error_kind::no_sentence);
  for (const std::string& sentence : r.sentences) {
    if (!is_utf8(sentence)) return bad(error_kind::sentence_not_utf8);
    // Only these four characters count as blank, so a sentence of a single full stop passes this
    // test.
    if (sentence.find_first_not_of(" \t\r\n") == std::string::npos)
      return bad(error_kind::blank_sentence);
    // The limit holds for each sentence by itself, not for the request: 1000 words pass, 1001 are
    // refused.
    if (split_words(decode_text_file(sentence)).words.size() > api_max_words) {
      error e{error_kind::too_many_words};
      e.limit = api_max_words;
      return e;
    }
  }
  return r;
}

// A count of readings from api_min_readings to api_max_readings.
std::optional<unsigned long> count_of(std::string_view digits) {
  // Digits alone are let through, so "+5" and " 5" fail, and six at most, so that stoul can
  // neither throw nor overflow. "007" is read as 7, but "0000100" has seven digits and is refused
  // though its value would fit.
  if (digits.empty() || digits.size() > 6 ||
      digits.find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  const unsigned long n = std::stoul(std::string(digits));
  if (n < api_min_readings || n > api_max_readings) return std::nullopt;
  return n;
}

// Carries both ends of the range, which request_error_text writes as "1 a 100".
error bad_count() {
  error e{error_kind::bad_reading_count};
  e.count = api_min_readings;
  e.limit = api_max_readings;
  return e;
}

// The words of an error of the request's fields.
std::string request_error_text(const error& e) {
  // Each case reads only the fields that its error was given: the subject for a name, the limit
  // and count for numbers. A new kind without a case here falls to the analysis's wording.
  switch (e.kind) {
    case error_kind::no_sentence:
      return "falta el paràmetre frase";
    case error_kind::sentence_not_utf8:
      return "la frase no és UTF-8 vàlid";
    case error_kind::blank_sentence:
      return "la frase és buida";
    case error_kind::too_many_words:
      return "la frase té més de " + std::to_string(e.limit) + " paraules";
    case error_kind::repeated_parameter:
      return "el paràmetre " + e.subject + " hi és més d'un cop";
    case error_kind::unknown_parameter:
      return "paràmetre desconegut: " + e.subject;
    case error_kind::unknown_field:
      return "camp desconegut: " + e.subject;
    case error_kind::bad_reading_count:
      return "all ha de ser un nombre de " + std::to_string(e.count) + " a " +
             std::to_string(e.limit);
    case error_kind::bad_text_flag:
      return "text ha de ser true o false";
    case error_kind::format_not_utf8:
      return "el format no és UTF-8 vàlid";
    case error_kind::body_not_utf8:
      return "el cos no és UTF-8 vàlid";
    case error_kind::body_not_json:
      return "el cos no és JSON vàlid";
    case error_kind::body_not_object:
      return "el cos ha de ser un objecte JSON";
    case error_kind::field_not_text:
      return e.subject + " ha de ser un text";
    case error_kind::field_not_text_list:
      return e.subject + " ha de ser una llista de textos";
    case error_kind::both_sentence_fields:
      return "cal frase o frases, no totes dues";
    case error_kind::grammar_not_builtin:
      return "gramàtica desconeguda: " + e.subject + " (n'hi ha: " + builtin_grammar_names() + ")";
    default: {
      // An error of the analysis, in the command line's words: their
      // first line, as one JSON string.
      std::string text = analysis_error_text(e);
      if (const auto end = text.find('\n'); end != std::string::npos) text.erase(end);
      return text;
    }
  }
}

// The answer being made, up to api_max_answer_bytes: what comes after is
// dropped, and the answer is then an error.
class capped_answer final : public output_sink {
 public:
  void write(std::string_view bytes) override {
    // A write that would pass the cap is dropped whole, and so is each later one, even if it would
    // fit. The text kept is therefore a beginning of the output without gaps. Exactly
    // api_max_answer_bytes still fits.
    if (overflowed_ || text_.size() + bytes.size() > api_max_answer_bytes) {
      overflowed_ = true;  // taken, so that the analysis ends as it would
      return;
    }
    text_.append(bytes);
  }
  // Moves the text out, so it is to be called once, after the writing has ended.
  std::string take() { return std::move(text_); }
  bool overflowed() const { return overflowed_; }

 private:
  std::string text_;
  bool overflowed_ = false;
};

}  // namespace

bool is_small_analysis(const api_request& request) {
  // Any count asked for, even 1, makes the request not small; 0 means that none was asked.
  if (request.all != 0) return false;
  std::size_t characters = 0;
  // size() counts bytes, so an accented letter of two bytes counts twice: 64 of them make 128, one
  // over the limit of 127.
  for (const std::string& s : request.sentences) characters += s.size();
  return characters <= small_analysis_characters;
}

http_answer json_error(int status, std::string_view message) {
  return {status, "application/json",
          json{{"error", std::string(message)}, {"status", status}}.dump() + "\n"};
}

http_answer refused(const error& e) { return json_error(400, request_error_text(e)); }

result<api_request> request_of_query(const std::multimap<std::string, std::string>& query) {
  api_request r;
  for (const auto& [name, value] : query) {
    // A repeated name is refused at its first copy, so "frase" given twice never becomes two
    // sentences.
    if (query.count(name) > 1) return bad(error_kind::repeated_parameter, name);
    if (name == "frase") {
      r.sentences.push_back(value);
    } else if (name == "format") {
      r.format = value;
    } else if (name == "all") {
      const auto n = count_of(value);
      if (!n) return bad_count();
      r.all = *n;
    } else if (name == "grammar") {
      if (builtin_grammar(value) == nullptr) return bad(error_kind::grammar_not_builtin, value);
      r.grammar = value;
    } else if (name == "text") {
      if (value != "true" && value != "false" && value != "1" && value != "0")
        return bad(error_kind::bad_text_flag);
      r.text = value == "true" || value == "1";
    } else {
      return bad(error_kind::unknown_parameter, name);
    }
  }
  // The JSON reader needs no such test for the format, since it tests its whole body before
  // parsing.
  if (!is_utf8(r.format)) return bad(error_kind::format_not_utf8);
  return checked(std::move(r));
}

result<api_request> request_of_json(std::string_view body) {
  // Invalid UTF-8 inside a string is a parse error of its own.
  if (!is_utf8(body)) return bad(error_kind::body_not_utf8);
  // The false turns the parser's exceptions off: malformed text gives a discarded value, which the
  // next line looks for.
  const json request = json::parse(body, nullptr, false);
  if (request.is_discarded()) return bad(error_kind::body_not_json);
  if (!request.is_object()) return bad(error_kind::body_not_object);
  api_request r;
  for (const auto& [name, value] : request.items()) {
    if (name == "frase") {
      if (!value.is_string()) return bad(error_kind::field_not_text, name);
      r.sentences.push_back(value.get<std::string>());
    } else if (name == "frases") {
      // An empty list is refused here, so the error for a missing sentence is left to bodies with
      // neither "frase" nor "frases".
      if (!value.is_array() || value.empty()) return bad(error_kind::field_not_text_list, name);
      for (const json& sentence : value) {
        if (!sentence.is_string()) return bad(error_kind::field_not_text_list, name);
        r.sentences.push_back(sentence.get<std::string>());
      }
    } else if (name == "format") {
      if (!value.is_string()) return bad(error_kind::field_not_text, name);
      r.format = value.get<std::string>();
    } else if (name == "all") {
      // Only a whole number without a sign will do: 5 passes, while -1, 5.0 and "5" give the error
      // of a bad count. It goes through count_of as text, so that both readers keep the same
      // range.
      const auto n = value.is_number_unsigned()
                         ? count_of(std::to_string(value.get<unsigned long>()))
                         : std::nullopt;
      if (!n) return bad_count();
      r.all = *n;
    } else if (name == "grammar") {
      if (!value.is_string()) return bad(error_kind::field_not_text, name);
      r.grammar = value.get<std::string>();
      if (builtin_grammar(r.grammar) == nullptr)
        return bad(error_kind::grammar_not_builtin, r.grammar);
    } else if (name == "text") {
      if (!value.is_boolean()) return bad(error_kind::bad_text_flag);
      r.text = value.get<bool>();
    } else {
      return bad(error_kind::unknown_field, name);
    }
  }
  // Tested after the loop, because either field may come first; without it the sentences of both
  // would be run together.
  if (request.contains("frase") && request.contains("frases"))
    return bad(error_kind::both_sentence_fields);
  return checked(std::move(r));
}

namespace {
// Not owned, and null until serve_grammar is called.
const grammar* served_grammar = nullptr;
}  // namespace

// Keeps the address and no copy, so the grammar must outlive every request that may use it.
// Nothing guards the pointer, hence the call before the server starts.
void serve_grammar(const grammar& g) { served_grammar = &g; }

const grammar& served_grammar_or_default() {
  return served_grammar != nullptr ? *served_grammar : default_grammar();
}

http_answer run_analysis(const lexicon& lex, const api_request& request) {
  analysis_request analysis;
  // An empty format stands for "text".
  const result<output_format> format =
      format_named(request.format.empty() ? "text" : request.format);
  if (!format) {
    error e = format.error();
    // The command line's "--all" alone stands for "--all=20" before any
    // option takes it as its value; a format so named is told so there.
    if (e.subject == "--all") e.subject += "=" + std::to_string(default_reading_count);
    return refused(e);
  }
  analysis.format = *format;
  analysis.sentences = request.sentences;
  analysis.running_text = request.text;
  // Zero leaves the service's own default in place.
  if (request.all != 0) analysis.all = request.all;
  // A name accepted by either reader is known to be built in, so its lookup gives a grammar;
  // without a name the pointer may be null.
  analysis.chosen_grammar = request.grammar.empty() ? served_grammar : builtin_grammar(request.grammar);
  capped_answer answer;
  // Of the bounds reached, the first is told: the answer would not hold
  // all that was asked.
  std::optional<bound_note> first_note;
  const auto noted = [&first_note](const bound_note& note) {
    if (!first_note) first_note = note;
  };
  const result<analysis_summary> analysed = analyse(analysis, lex, api_bounds, answer, noted);
  if (!analysed) {
    // As on the command line's error output, a bound told before the error
    // comes first.
    if (first_note) return json_error(400, note_text(*first_note));
    return refused(analysed.error());
  }
  // The analysis may succeed and still have reached a bound; its output is then dropped for a 422.
  if (first_note)
    return json_error(422,
                      "l'anàlisi passa dels límits del servidor (" + note_text(*first_note) + ")");
  // The shift by 20 turns bytes into megabytes: 8388608 is told as 8.
  if (answer.overflowed())
    return json_error(422, "la resposta passaria de " + std::to_string(api_max_answer_bytes >> 20) +
                               " MB, el límit del servidor");
  // Taken only now, when neither a bound nor the cap has cut the output.
  std::string body = answer.take();
  std::string type = "text/plain; charset=utf-8";
  if (request.format == "json") {
    // One object per sentence, a line each: one line is JSON, more are JSON lines.
    const auto lines = std::count(body.begin(), body.end(), '\n');
    // Two newlines mean two objects and give the type for JSON lines; one newline gives plain
    // JSON.
    type = lines > 1 ? "application/x-ndjson" : "application/json";
  } else if (request.format == "svg") {
    type = "image/svg+xml";
  }
  return {200, type, std::move(body)};
}

}  // namespace zv
