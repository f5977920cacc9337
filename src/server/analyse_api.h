#pragma once
// The analysis over HTTP: a request's fields become an analysis request of
// the service, and the answer is what the service writes for it, run on the
// server's shared lexicon; the command line prints the same for the same
// request.
//
//   frase: "..."     one sentence        format: "text" | "brackets" | "json" | ...
//   frases: [...]    several sentences   all: N     text: true
//   grammar: "..."   a built-in grammar
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/grammar_file.h"
#include "base/errors.h"
#include "lexicon/lexicon.h"
#include "service/analysis_bounds.h"

namespace zv {

struct http_answer {
  int status = 200;
  std::string content_type;
  std::string body;
};

// A JSON error answer: {"error": message}.
http_answer json_error(int status, std::string_view message);

// The fields of a request, checked.
struct api_request {
  std::vector<std::string> sentences;
  std::string format;     // as asked, "" when not
  unsigned long all = 0;  // 0 when not asked
  bool text = false;
  std::string grammar;  // a built-in grammar's name, "" when not asked
};

// From the query of a GET (each name once).
result<api_request> request_of_query(const std::multimap<std::string, std::string>& query);
// From the JSON body of a POST.
result<api_request> request_of_json(std::string_view body);

// The answer to a request whose fields were refused: 400 and the error's words.
http_answer refused(const error& e);

// One reading of sentences of at most `small_analysis_characters` in all:
// work that is over in microseconds, whatever the lexicon.
inline constexpr std::size_t small_analysis_characters = 127;
bool is_small_analysis(const api_request& request);

// The grammar of requests that name none (set once, before the server
// starts; the default grammar unless set).
void serve_grammar(const grammar& g);
// That grammar (the page's default too).
const grammar& served_grammar_or_default();

// Runs the service's analysis of the request.
http_answer run_analysis(const lexicon& lex, const api_request& request);

// Sentences of more words than this are refused before any analysis.
inline constexpr std::size_t api_max_words = 1000;
// At most this many readings (all): each is a whole drawing of its own.
inline constexpr unsigned long api_min_readings = 1;
inline constexpr unsigned long api_max_readings = 100;
// One request draws at most 4 Mi cells (rows times columns of its
// drawings), works at most 5 s and answers at most 8 MB, so that its memory
// stays some tens of megabytes (32 may run at once); one that would go
// further is answered 422 with what stopped it.
inline constexpr analysis_bounds api_bounds{std::uint64_t{1} << 22, std::uint64_t{1} << 22,
                                            std::uint64_t{1} << 22, std::chrono::seconds(5),
                                            std::chrono::seconds(5)};
inline constexpr std::size_t api_max_answer_bytes = std::size_t{8} << 20;

}  // namespace zv
