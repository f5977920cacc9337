// The server's arguments ([--format F] [--all N] [--text] -- SENTENCE ...)
// are read without CLI11 when the lexicon is shared; every shape, good or
// not, must give what CLI11 gives for it: the same output, errors and
// status as the command line with the same lexicon loaded from its file.
#include <gtest/gtest.h>

#include <sstream>

#include "cli/analyse_cli.h"
#include "lexicon/lexicon_file.h"
#include "support/temp_folder.h"

namespace zv {
namespace {

const char* const lexicon_text =
    "sust(\"avi\")\nsust(\"abric\")\nart(\"el\")\nadj(\"meu\")\nadj(\"seu\")\n"
    "verb(\"agafa\")\nrel(\"que\")\nsust(\"a\")\nadj(\"a\")\nverb(\"a\")\nrel(\"a\")\n";

struct run_result {
  int status = 0;
  std::string out, err;
  bool operator==(const run_result&) const = default;
};

run_result run(const std::vector<std::string>& args, const lexicon* shared) {
  std::istringstream in;
  std::ostringstream out, err;
  cli_io io{in, out, err, false};
  run_result r;
  r.status =
      shared != nullptr ? analyse_command_line(args, io, *shared) : analyse_command_line(args, io);
  r.out = out.str();
  r.err = err.str();
  return r;
}

TEST(AnalyseServerArguments, AnswerAsTheCommandLineParserDoes) {
  testing::temp_folder folder;
  folder.write("analisis.len", lexicon_text);
  lexicon shared;
  load_facts_from_text(shared, lexicon_text);
  const std::string sentence = "el meu avi agafa el seu abric";
  const std::vector<std::vector<std::string>> cases = {
      {"--", sentence},
      {"--format", "json", "--", sentence},
      {"--format", "svg", "--", sentence},
      {"--format", "brackets", "--", sentence, "avi", "a a a"},
      {"--format", "text", "--text", "--", "El meu avi agafa. el seu abric!"},
      {"--format", "json", "--all", "3", "--", "a a a a"},
      {"--all", "1", "--", "a a a"},
      {"--all", "1000000", "--text", "--", "a a. a"},
      {"--", "--format", "-x", "--all"},
      {"--"},
      // Shapes the plain reading leaves to CLI11.
      {"--format", "xml", "--", sentence},
      {"--format", "json"},
      {"--all", "0", "--", sentence},
      {"--all", "007", "--", "a a"},
      {"--all", "1000001", "--", sentence},
      {"--all", "x", "--", sentence},
      {"--text", "--format", "json", "--", sentence},
      {"--format", "json", "--format", "svg", "--", sentence},
      {"--format=json", "--", sentence},
      {"--all", "--", sentence},
      {"--screen", "--", sentence},
      {"--", sentence, ""},
      {sentence},
  };
  for (const auto& args : cases) {
    std::string shown;
    for (const auto& a : args) shown += "[" + a + "] ";
    SCOPED_TRACE(shown);
    std::vector<std::string> with_file = {"--lexicon", (folder.path() / "analisis.len").string()};
    with_file.insert(with_file.end(), args.begin(), args.end());
    EXPECT_EQ(run(args, &shared), run(with_file, nullptr));
  }
}

}  // namespace
}  // namespace zv
