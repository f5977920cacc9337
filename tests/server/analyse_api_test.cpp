// The API's requests as values: each refused field is an error of its own
// kind, answered 400 with words that name the limits from their constants;
// and for the same request the API and the command line give the same
// answer, the same error or the same bound, each in its own form, though
// neither calls the other.
#include "server/analyse_api.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "cli/analyse_cli.h"
#include "service/cli_lexicon.h"
#include "support/temp_folder.h"

namespace zv {
namespace {

using json = nlohmann::json;

const lexicon& shipped_lexicon() {
  // Loaded once, on the first call, and shared by reference from then on. A failed load is
  // reported in the test that happens to make that first call.
  static const lexicon lex = [] {
    lexicon l;
    EXPECT_TRUE(load_lexicon_file(l, std::string(ZV_SOURCE_DIR) + "/data/analisis.len").ok());
    return l;
  }();
  return lex;
}

// Every letter in every class: a long sentence of letters has very many
// readings, with drawings that grow with its length.
const lexicon& letters_lexicon() {
  static const lexicon lex = [] {
    // The folder lives only as long as this lambda runs, so the lexicon has to be loaded before it
    // returns.
    testing::temp_folder folder;
    std::string text;
    // 26 letters in 10 classes make 260 facts.
    for (char letter = 'a'; letter <= 'z'; ++letter)
      for (const char* c :
           {"sust", "propio", "pronom", "rel", "art", "adj", "adv", "conjunc", "prepos", "verb"})
        text += std::string(c) + "(\"" + letter + "\")\r\n";
    folder.write("letters.len", text);
    lexicon l;
    EXPECT_TRUE(load_lexicon_file(l, (folder.path() / "letters.len").string()).ok());
    return l;
  }();
  return lex;
}

// The letters start again after z: letters(28) ends in "z a b". Each one is a word of its own that
// letters_lexicon knows.
std::string letters(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += std::string(i > 0 ? " " : "") + static_cast<char>('a' + i % 26);
  return s;
}

struct printed {
  int status;
  std::string out, err;
};

// `zorvalen analyse ARGS` on a lexicon of the caller's, within the server's
// bounds.
printed command_line(const lexicon& lex, const std::vector<std::string>& args) {
  std::istringstream in;
  std::ostringstream out, err;
  cli_io io{in, out, err, false};
  // The server's bounds are passed in so that the command meets the same limits as run_analysis;
  // with others, the 422 case could not be compared.
  const int status = analyse_command_line(args, io, lex, api_bounds);
  return {status, out.str(), err.str()};
}

std::string error_words(const http_answer& a) {
  // A body that is not JSON, or has no text under "error", throws here and so fails the test.
  return json::parse(a.body).at("error").get<std::string>();
}

// The blank after the last word must not count as a word: a sentence of words(api_max_words) has
// to pass, and one word more has to be refused.
std::string words(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "el ";
  return s;
}

TEST(AnalyseApi, EachRefusedFieldIsAnErrorOfItsKind) {
  // The first body is not UTF-8 because 0xC3 opens a two-byte character and a blank follows it.
  // Some expected texts are built from the constants, but the case one above the highest reading
  // count spells out 1 and 100, so a change of those limits needs that text changed too.
  const struct {
    std::string body;
    error_kind kind;
    std::string words;
  } cases[] = {
      {"{\"frase\": \"el \xC3 avi\"}", error_kind::body_not_utf8, "el cos no és UTF-8 vàlid"},
      {R"({"frase": "el)", error_kind::body_not_json, "el cos no és JSON vàlid"},
      {R"(["el"])", error_kind::body_not_object, "el cos ha de ser un objecte JSON"},
      {R"({"frase": 7})", error_kind::field_not_text, "frase ha de ser un text"},
      {R"({"frase": "avi", "format": 7})", error_kind::field_not_text, "format ha de ser un text"},
      {R"({"frases": [1]})", error_kind::field_not_text_list,
       "frases ha de ser una llista de textos"},
      {R"({"frase": "a", "frases": ["b"]})", error_kind::both_sentence_fields,
       "cal frase o frases, no totes dues"},
      {R"({"frase": "avi", "x": 1})", error_kind::unknown_field, "camp desconegut: x"},
      {R"({"frase": "avi", "all": 0})", error_kind::bad_reading_count,
       "all ha de ser un nombre de " + std::to_string(api_min_readings) + " a " +
           std::to_string(api_max_readings)},
      {json{{"frase", "avi"}, {"all", api_max_readings + 1}}.dump(), error_kind::bad_reading_count,
       "all ha de ser un nombre de 1 a 100"},
      {R"({"frase": "avi", "text": 1})", error_kind::bad_text_flag, "text ha de ser true o false"},
      {R"({})", error_kind::no_sentence, "falta el paràmetre frase"},
      {R"({"frase": " \t "})", error_kind::blank_sentence, "la frase és buida"},
      {json{{"frase", words(static_cast<int>(api_max_words) + 1)}}.dump(),
       error_kind::too_many_words,
       "la frase té més de " + std::to_string(api_max_words) + " paraules"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    const result<api_request> r = request_of_json(c.body);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, c.kind);
    const http_answer a = refused(r.error());
    EXPECT_EQ(a.status, 400);
    EXPECT_EQ(error_words(a), c.words);
  }
  // A multimap keeps both values of the repeated name; a plain map would keep one and hide the
  // repetition.
  const std::multimap<std::string, std::string> twice = {{"frase", "a"}, {"frase", "b"}};
  const auto repeated = request_of_query(twice);
  ASSERT_FALSE(repeated.ok());
  EXPECT_EQ(repeated.error().kind, error_kind::repeated_parameter);
  EXPECT_EQ(repeated.error().subject, "frase");
  // A query cannot choose the lexicon file; the refused name comes back as the error's subject.
  const auto unknown = request_of_query({{"frase", "a"}, {"lexicon", "/etc"}});
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error().kind, error_kind::unknown_parameter);
  EXPECT_EQ(unknown.error().subject, "lexicon");
  // Within the limits, the fields pass.
  EXPECT_TRUE(
      request_of_json(
          json{{"frase", words(static_cast<int>(api_max_words))}, {"all", api_max_readings}}.dump())
          .ok());
}

TEST(AnalyseApi, TheApiAndTheCommandLineGiveTheSameAnswersAndErrors) {
  const std::string example = "el meu avi agafa el seu abric";
  // `request` and `args` must ask for the same thing in the two forms, since the answers are
  // compared. "--" ends the options, so what follows it is taken as sentences. `lex` has a
  // default, so only the last case names its lexicon.
  const struct {
    const char* what;
    json request;
    std::vector<std::string> args;
    int http_status;
    const lexicon& lex = shipped_lexicon();
  } cases[] = {
      {"a recognised sentence",
       {{"frase", example}, {"format", "json"}},
       {"--format", "json", "--", example},
       200},
      {"sentences not recognised",
       {{"frases", {"agafa el el", "xyzzy"}}},
       {"--", "agafa el el", "xyzzy"},
       200},
      {"running text, all readings",
       {{"frase", "El meu avi. L'avi menja!"}, {"text", true}, {"all", 3}, {"format", "brackets"}},
       {"--format", "brackets", "--all", "3", "--text", "--", "El meu avi. L'avi menja!"},
       200},
      {"an unknown format",
       {{"frase", example}, {"format", "pdf"}},
       {"--format", "pdf", "--", example},
       400},
      {"a format of blanks",
       {{"frase", example}, {"format", " json "}},
       {"--format", " json ", "--", example},
       400},
      {"a format named as the option of all readings",
       {{"frase", example}, {"format", "--all"}},
       {"--format", "--all", "--", example},
       400},
      {"a picture of two sentences",
       {{"frases", {example, example}}, {"format", "svg"}},
       {"--format", "svg", "--", example, example},
       400},
      {"a drawing beyond the server's bound",
       {{"frase", letters(600)}, {"format", "json"}},
       {"--format", "json", "--", letters(600)},
       422,
       letters_lexicon()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const result<api_request> r = request_of_json(c.request.dump());
    // The cases answered 400 pass this point too: an unknown format is still a text, and a picture
    // of two sentences is well formed, so it is run_analysis that refuses them.
    ASSERT_TRUE(r.ok());
    const http_answer a = run_analysis(c.lex, *r);
    const printed p = command_line(c.lex, c.args);
    EXPECT_EQ(a.status, c.http_status);
    if (c.http_status == 200) {
      EXPECT_EQ(a.body, p.out);
      EXPECT_EQ(p.err, "");
      // A sentence not recognised is still an answer: the API gives 200, and the command may exit
      // with 1 but prints no error.
      EXPECT_LE(p.status, 1);
    } else if (c.http_status == 400) {
      EXPECT_EQ("zorvalen analyse: " + error_words(a) + "\n", p.err);
      EXPECT_EQ(p.status, 2);
    } else {
      // The API puts the command's message in brackets. The count given to substr is the newline's
      // place less the prefix's length, which leaves out the newline and whatever follows it.
      EXPECT_EQ(error_words(a),
                "l'anàlisi passa dels límits del servidor (" +
                    p.err.substr(std::string("zorvalen analyse: ").size(),
                                 p.err.find('\n') - std::string("zorvalen analyse: ").size()) +
                    ")");
      // Here the two forms differ: the API answers 422, while the command reports the bound on its
      // error output and still exits with 0.
      EXPECT_EQ(p.status, 0);
    }
  }
}

}  // namespace
}  // namespace zv
