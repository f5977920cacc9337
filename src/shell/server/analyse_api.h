#pragma once
// The analysis over HTTP: a request's fields become the arguments of
// `zorvalen analyse`, and the answer is what that command prints for them,
// run on the server's shared lexicon.
//
//   frase: "..."     one sentence        format: "text" | "brackets" | "json" | ...
//   frases: [...]    several sentences   all: N     text: true
//   grammar: "..."   a built-in grammar
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/grammar_file.h"
#include "lexicon/lexicon.h"
#include "shell/analysis_bounds.h"

namespace zv {

struct http_answer {
  int status = 200;
  std::string content_type;
  std::string body;
};

// A JSON error answer: {"error": message}.
http_answer json_error(int status, std::string_view message);

// The arguments after "analyse" for a request, or the error to answer.
struct analyse_arguments {
  std::vector<std::string> args;
  std::string format;            // as asked, "" when not
  http_answer error{0, "", ""};  // status 0 when the arguments are good
};

// From the query of a GET (each name once).
analyse_arguments arguments_of_query(const std::multimap<std::string, std::string>& query);
// From the JSON body of a POST.
analyse_arguments arguments_of_json(std::string_view body);

// One reading of sentences of at most `small_analysis_characters` in all:
// work that is over in microseconds, whatever the lexicon.
inline constexpr std::size_t small_analysis_characters = 127;
bool is_small_analysis(const analyse_arguments& request);

// The grammar of requests that ask for none (set once, before the server
// starts; the default grammar unless set). A request's own "grammar" field
// names a built-in grammar.
void serve_grammar(const grammar& g);

// Runs the command line's analysis on those arguments.
http_answer run_analysis(const lexicon& lex, const analyse_arguments& request);

// Sentences of more words than this are refused before any analysis.
inline constexpr std::size_t api_max_words = 1000;
// At most this many readings (all): each is a whole drawing of its own.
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
