// --grammar: the default grammar named changes nothing; another grammar's
// parses come out as its own trees; a wrong one is told with its places.
#include <gtest/gtest.h>

#include <sstream>

#include "analysis/builtin_grammars.h"
#include "cli/analyse_cli.h"
#include "server/analyse_api.h"
#include "support/command_call.h"
#include "support/program_process.h"
#include "support/temp_folder.h"

namespace zv {
namespace {

using testing::command_result;

// Runs the analysis command inside the test process and compares status, output and errors as the
// grammar is named, read from a file or handed over by a server. Without a lexicon argument the
// command finds analisis.len in the working folder, so those tests write one there before the
// first call. With one, the helper passes the lexicon and the served grammar on together; a served
// grammar given without a lexicon has no effect. The last test starts the real program instead, as
// its subject is what happens before the interactive part begins.
command_result analyse(const std::vector<std::string>& args, const lexicon* shared = nullptr,
                       const grammar* served = nullptr) {
  return testing::call_command([&](cli_io& io) {
    return shared != nullptr ? analyse_command_line(args, io, *shared, command_line_bounds, served)
                             : analyse_command_line(args, io);
  });
}

// Here meu and seu are adjectives and nothing else, which later lets "el meu" exercise the adj
// half of the small grammar's first noun alternative.
const char* const lexicon_text =
    "art(\"el\")\nadj(\"meu\")\nadj(\"seu\")\nsust(\"avi\")\nsust(\"abric\")\nsust(\"gat\")\n"
    "verb(\"agafa\")\nverb(\"dorm\")\nprepos(\"de\")\nrel(\"que\")\n";

// Both alternatives of sn and of sv get used: "el gat agafa el meu" takes the longer ones, "gat
// dorm" the shorter. Rule names and labels differ in case (sn, SN), so the expected texts show
// which of the two an output prints.
const char* const small_grammar =
    "# subject and verb, the object optional\n"
    "rule o label \"O\" colour 0x70\n"
    "  = sn sv\n"
    "rule sn label \"SN\" = <art>:\"Det\" <nominal | adj>:\"N\" | <nominal>:\"N\"\n"
    "rule sv label \"SV\" = <verb>:\"V\" sn | <verb>:\"V\"\n";

TEST(GrammarOption, TheDefaultGrammarNamedChangesNoOutput) {
  testing::temp_folder folder;
  folder.write("analisis.len", lexicon_text);
  for (const std::vector<std::string>& options : {std::vector<std::string>{},
                                                  {"--format", "brackets"},
                                                  {"--format", "json"},
                                                  {"--format", "svg"},
                                                  {"--all"},
                                                  {"--format", "json", "--all", "3"},
                                                  {"--screen"}}) {
    // The sentences are a full one, one that stops after a preposition, a word the lexicon lacks,
    // and an empty one. With seven option sets that makes 28 pairs of calls.
    for (const char* sentence : {"el meu avi agafa el seu abric", "el gat de", "zzz", ""}) {
      std::vector<std::string> args = options;
      args.push_back(sentence);
      std::vector<std::string> named = {"--grammar", "basica"};
      named.insert(named.end(), args.begin(), args.end());
      SCOPED_TRACE(std::string(sentence));
      // No text is spelt out: a sentence that is refused passes too, provided both calls refuse it
      // alike.
      EXPECT_EQ(analyse(named), analyse(args));
    }
  }
}

TEST(GrammarOption, AnotherGrammarGivesItsOwnTrees) {
  testing::temp_folder folder;
  folder.write("analisis.len", lexicon_text);
  folder.write("petita.gram", small_grammar);
  const command_result brackets =
      analyse({"--grammar", "petita.gram", "--format", "brackets", "el gat agafa el meu"});
  EXPECT_EQ(brackets.status, 0) << brackets.err;
  // The word lines follow the lexicon and the tree follows the grammar: meu is listed as an
  // adjective but stands under N, because the rule gives that label to a nominal or an adj.
  EXPECT_EQ(brackets.out,
            "el : article\ngat : substantiu\nagafa : verb\nel : article\nmeu : adjectiu\n"
            "[O [SN [Det el] [N gat]] [SV [V agafa] [SN [Det el] [N meu]]]]\n");

  const command_result all =
      analyse({"--grammar", "petita.gram", "--format", "brackets", "--all", "gat dorm"});
  // With --all the tree gets its "reading 1: " heading even when there is a single reading.
  EXPECT_EQ(all.out, "gat : substantiu\ndorm : verb\nreading 1: [O [SN [N gat]] [SV [V dorm]]]\n");

  const command_result json = analyse({"--grammar", "petita.gram", "--format", "json", "gat dorm"});
  // The grammar's name is its file name without the extension.
  EXPECT_NE(json.out.find("\"grammar\":\"petita\""), std::string::npos) << json.out;
  // The parse is written with the rule names o, sn and sv, not with the labels O, SN and SV. Its
  // inner quotes arrive escaped, being inside a JSON string.
  EXPECT_NE(json.out.find("\"parse\":\"o(sn(\\\"gat\\\"),sv(\\\"dorm\\\"))\""), std::string::npos)
      << json.out;
  // The rule tests for nominal, yet "took" names sust, the word class that met the test.
  EXPECT_NE(json.out.find("{\"word\":\"gat\",\"index\":0,\"column\":6,\"took\":\"sust\","
                          "\"label\":\"N\"}"),
            std::string::npos)
      << json.out;

  // A lone verb cannot parse: o begins with sn, and sn begins with an article or a nominal. That
  // is status 1 with the notice on standard output, unlike a wrong grammar, which gives 2 and
  // writes to the errors.
  const command_result none = analyse({"--grammar", "petita.gram", "agafa"});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.out, "agafa : verb\n>> FRASE NO RECONEGUDA  <<\n");

  const command_result svg = analyse({"--grammar", "petita.gram", "--format", "svg", "gat dorm"});
  // Drawn by the general layout: a picture with its characters.
  EXPECT_EQ(svg.status, 0) << svg.err;
  // rfind with position 0 looks for the text at the very start, so anything printed before the
  // picture fails.
  EXPECT_EQ(svg.out.rfind("<svg ", 0), 0u) << svg.out;
  EXPECT_NE(svg.out.find("<text "), std::string::npos) << svg.out;
}

TEST(GrammarOption, AWrongGrammarIsToldWithItsPlaces) {
  testing::temp_folder folder;
  folder.write("analisis.len", lexicon_text);
  // Rule res is not used by the other two, but err is compared whole below, so the misspelt test
  // must be the one thing reported.
  folder.write("mala.gram", "rule o = sn <vreb>\nrule sn = <sust>\nrule res = <art>\n");
  const command_result bad = analyse({"--grammar", "mala.gram", "gat dorm"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.out, "");
  // Places are line and column, both counted from 1: in "rule o = sn <vreb>" the bracket is column
  // 13 and the v is 14.
  EXPECT_EQ(bad.err,
            "mala.gram:1:14: unknown word test 'vreb' (a word class, nominal, modifier, a list "
            "or a suffix test)\n");
  const command_result unknown = analyse({"--grammar", "nonesuch", "gat dorm"});
  EXPECT_EQ(unknown.status, 2);
  // The list of names is asked from the program, so a new built-in grammar does not break this
  // text.
  EXPECT_EQ(unknown.err, "zorvalen analyse: no built-in grammar is called 'nonesuch' (built in: " +
                             builtin_grammar_names() +
                             ") and there is no grammar file of that name\n");
}

TEST(GrammarOption, TheServerTakesItsGrammarAndOnlyBuiltInOnesFromRequests) {
  testing::temp_folder folder;
  folder.write("petita.gram", small_grammar);
  // The folder has no analisis.len; the words can come from this lexicon alone.
  lexicon lex;
  lex.add_fact(word_class::sust, "gat");
  lex.add_fact(word_class::verb, "dorm");
  // Here a file name is accepted, as this is the server's own choice. The result holds a pointer,
  // so it must be checked before the double dereference below.
  const result<const grammar*> chosen = choose_grammar("petita.gram");
  ASSERT_TRUE(chosen);
  const grammar& petita = **chosen;
  const command_result served = analyse({"--format", "brackets", "gat dorm"}, &lex, &petita);
  EXPECT_EQ(served.out, "gat : substantiu\ndorm : verb\n[O [SN [N gat]] [SV [V dorm]]]\n");
  // A grammar named in the arguments wins over the served one. The comparison run passes no served
  // grammar, which stands for the default.
  const command_result asked =
      analyse({"--format", "brackets", "--grammar", "basica", "gat dorm"}, &lex, &petita);
  EXPECT_EQ(asked, analyse({"--format", "brackets", "gat dorm"}, &lex));
  // petita.gram exists and was loaded a few lines above, so status 2 comes from naming a file
  // while a shared lexicon is in use, not from a missing file.
  const command_result file =
      analyse({"--format", "brackets", "--grammar", "petita.gram", "gat dorm"}, &lex);
  EXPECT_EQ(file.status, 2);

  const result<api_request> by_query =
      request_of_query({{"frase", "gat dorm"}, {"grammar", "basica"}});
  ASSERT_TRUE(by_query);
  EXPECT_EQ(by_query->grammar, "basica");
  const result<api_request> not_built_in =
      request_of_query({{"frase", "gat dorm"}, {"grammar", "petita.gram"}});
  ASSERT_FALSE(not_built_in);
  // The kind is checked apart from the status, so that another error that also answers 400 would
  // not pass for this one.
  EXPECT_EQ(not_built_in.error().kind, error_kind::grammar_not_builtin);
  EXPECT_EQ(refused(not_built_in.error()).status, 400);
  const result<api_request> by_json = request_of_json(R"({"frase":"gat dorm","grammar":"basica"})");
  ASSERT_TRUE(by_json);
  EXPECT_EQ(by_json->grammar, "basica");
}

TEST(GrammarOption, TheInteractiveProgramTakesAGrammarBeforeItStarts) {
  testing::temp_folder folder;
  folder.write("mala.gram", "rule o = <vreb>\n");
  const testing::process_outcome unknown = testing::run_process({{"--grammar", "nonesuch"}});
  EXPECT_EQ(unknown.status, 2);
  // The text is the one the analysis command gives, but it opens with "zorvalen:" and not
  // "zorvalen analyse:".
  EXPECT_EQ(unknown.err, "zorvalen: no built-in grammar is called 'nonesuch' (built in: " +
                             builtin_grammar_names() +
                             ") and there is no grammar file of that name\n");
  // This also covers the form with an equals sign. The v of vreb is now column 11, since no sn
  // stands before it.
  const testing::process_outcome bad = testing::run_process({{"--grammar=mala.gram"}});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.err,
            "mala.gram:1:11: unknown word test 'vreb' (a word class, nominal, modifier, a list or "
            "a suffix test)\n");
  // A good one goes on to the program, which wants a terminal.
  const testing::process_outcome good = testing::run_process({{"--grammar", "basica"}});
  EXPECT_EQ(good.status, 1);
  EXPECT_EQ(good.err, "zorvalen: cal un terminal a l'entrada i a la sortida\n");
  // A run without arguments must end in the same message, so naming the default grammar adds
  // nothing of its own.
  EXPECT_EQ(good.err, testing::run_process({{}}).err);
}

}  // namespace
}  // namespace zv
