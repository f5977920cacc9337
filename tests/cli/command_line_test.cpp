// The command line: the options, --help and --version, the exit statuses of
// bad arguments, and import-apertium on files in a temporary folder.
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "grid/cp437.h"
#include "server/serve_command.h"
#include "support/command_call.h"
#include "support/temp_folder.h"

namespace zv {
namespace {

using testing::command_result;

// Runs one command inside the test process, with input as its standard input, and returns its
// status, output and errors. The arguments leave out the program's name. For serve the first
// argument is dropped as well, since serve_command takes just what follows it; the test for empty
// args must come before front().
command_result run(const std::vector<std::string>& args, const std::string& input = "") {
  return testing::call_command(
      [&](cli_io& io) {
        // The program loads serve from its module beside it; this test
        // program has the server linked in and calls it directly.
        if (!args.empty() && args.front() == "serve")
          return serve_command(std::vector<std::string>(args.begin() + 1, args.end()), io);
        return run_command(args, io);
      },
      input);
}

// Reads in binary mode so that the bytes reach the importer unchanged. A file that cannot be
// opened gives an empty string, not an error here, and would show up as wrong counts in the test
// that uses it.
std::string fixture(const std::string& name) {
  std::ifstream in(std::string(ZV_SOURCE_DIR) + "/tests/data/apertium/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(CommandLine, NoArgumentsLeaveTheInteractiveProgram) {
  // argv holds pointers to non-const char, so the name is an array and not a string literal.
  char name[] = "zorvalen";
  char* argv[] = {name, nullptr};
  // No value, as opposed to an exit status, tells the caller that no command was given.
  EXPECT_EQ(run_command_line(1, argv), std::nullopt);
}

TEST(CommandLine, HelpAndVersion) {
  for (const char* help : {"--help", "-h", "help"}) {
    const command_result r = run({help});
    EXPECT_EQ(r.status, 0) << help;
    EXPECT_NE(r.out.find("Usage: zorvalen"), std::string::npos) << help;
    for (const char* usage : {"zorvalen analyse [OPTION ...] [SENTENCE ...]",
                              "zorvalen import-apertium [--lexicon FILE]", "zorvalen init [FOLDER]",
                              "zorvalen serve [--host ADDRESS]"})
      EXPECT_NE(r.out.find(usage), std::string::npos) << usage;
    EXPECT_EQ(r.err, "");
  }
  const command_result v = run({"--version"});
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.out, std::string("zorvalen ") + ZV_VERSION + "\n");

  for (const char* command : {"analyse", "import-apertium", "init", "serve"}) {
    for (const char* help : {"--help", "-h"}) {
      const command_result r = run({command, help});
      EXPECT_EQ(r.status, 0) << command;
      // rfind with position 0 can match only at the start, so this is a prefix check: the usage
      // has to open with this command's own name.
      EXPECT_EQ(r.out.rfind(std::string("Usage: zorvalen ") + command, 0), 0u) << r.out;
      EXPECT_EQ(r.err, "") << command;
      // The options for tests stay out of the usage.
      EXPECT_EQ(r.out.find("--idle-seconds"), std::string::npos) << command;
      EXPECT_EQ(r.out.find("--terminal-child"), std::string::npos) << command;
    }
    const command_result version = run({command, "--version"});
    EXPECT_EQ(version.status, 0) << command;
    EXPECT_EQ(version.out, std::string("zorvalen ") + ZV_VERSION + "\n");
  }
}

TEST(CommandLine, BadArgumentsExitWithTwoAndOneLineOfError) {
  // The cases cover unknown commands and options, missing or empty values, values given to plain
  // flags, surplus arguments and numbers out of range, such as 65536, one past the highest port. A
  // new case needs at least one string, because args.back() labels the failures.
  const std::vector<std::vector<std::string>> cases = {
      {"--nonsense"},
      {"analyze"},
      {"analyse", "--format"},
      {"analyse", "--format", "xml", "el gat"},
      {"analyse", "--format=", "el gat"},
      {"analyse", "--colour", "el gat"},
      {"analyse", "-x", "el gat"},
      {"analyse", "--help=yes"},
      {"analyse", "--lexicon"},
      {"analyse", "--lex", "a.len", "el gat"},  // no abbreviations
      {"analyse", "-l", "a.len", "el gat"},
      {"analyse", "--all", "0", "el gat"},
      {"analyse", "--all=many", "el gat"},
      {"analyse", "--screen=yes", "el gat"},
      {"analyse", "--format", "svg", "--theme", "blue", "el gat"},
      {"analyse", "--theme=", "el gat"},
      {"analyse", "--theme", "Light", "el gat"},
      {"import-apertium", "--lexicon"},
      {"import-apertium", "words.txt"},
      {"import-apertium", "--format", "json"},
      {"init", "a", "b"},
      {"init", "--force"},
      {"serve", "--port"},
      {"serve", "--port", "65536"},
      {"serve", "--port=http"},
      {"serve", "--sessions", "-1"},
      {"serve", "--sessions=257"},
      {"serve", "--idle-seconds", "0"},
      {"serve", "--terminal-child=yes"},
      {"serve", "--help=yes"},
      {"serve", "--hots", "::1"},
      {"serve", "--po", "80"},  // no abbreviations
      {"serve", "extra"},
  };
  for (const std::vector<std::string>& args : cases) {
    const command_result r = run(args);
    EXPECT_EQ(r.status, 2) << args.back();
    // This check is needed beside the next one. For an empty string find gives npos, and size() -
    // 1 wraps round to the same value, so the next line would pass with no message at all.
    EXPECT_NE(r.err, "") << args.back();
    // The first line feed must be the last character, which means exactly one line, properly
    // ended.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    EXPECT_EQ(r.out, "") << args.back();
  }
}

// Options before or after the sentences, "--name=value", the last of a
// repeated option, "--" before sentences that look like options.
TEST(CommandLine, OptionsFollowTheGnuConventions) {
  testing::temp_folder folder;
  folder.write("a.len", "propio(\"Joan\")\nverb(\"dorm\")\n");
  // b.len lacks Joan, so the example that names both files gives the expected output only if the
  // later --lexicon wins.
  folder.write("b.len", "verb(\"dorm\")\n");
  const std::string joan_dorm =
      "Joan : nom propi\ndorm : verb\n[S [SN [NUCL Joan]] [SV [VERB dorm]]]\n";
  struct example {
    std::vector<std::string> args;
    int status;
    std::string out;
  };
  // Status 1 goes with a sentence that is not recognised, while the run itself works. After "--"
  // the text "--format" is a sentence and splits into three words: two hyphens and format. A lone
  // "-" is a sentence too, not an option. With --all the tree gets a "reading 1: " prefix, and
  // asking for 2 still prints the single reading there is.
  const std::vector<example> examples = {
      {{"analyse", "--lexicon", "a.len", "--format", "brackets", "Joan dorm"}, 0, joan_dorm},
      {{"analyse", "Joan dorm", "--lexicon=a.len", "--format=brackets"}, 0, joan_dorm},
      {{"analyse", "--lexicon=b.len", "--format=brackets", "--lexicon", "a.len", "Joan dorm"},
       0,
       joan_dorm},
      {{"analyse", "--lexicon=a.len", "--format=brackets", "--", "--format"},
       1,
       "- : paraula desconeguda\n- : paraula desconeguda\nformat : paraula desconeguda\n"
       ">> FRASE NO RECONEGUDA  <<\n"},
      {{"analyse", "--lexicon=a.len", "--format=brackets", "-"},
       1,
       "- : paraula desconeguda\n>> FRASE NO RECONEGUDA  <<\n"},
      // A bare --all before a sentence takes the default count, not the sentence.
      {{"analyse", "--lexicon=a.len", "--format=brackets", "--all", "Joan dorm"},
       0,
       "Joan : nom propi\ndorm : verb\nreading 1: [S [SN [NUCL Joan]] [SV [VERB dorm]]]\n"},
      {{"analyse", "--lexicon=a.len", "--format=brackets", "--all", "2", "Joan dorm"},
       0,
       "Joan : nom propi\ndorm : verb\nreading 1: [S [SN [NUCL Joan]] [SV [VERB dorm]]]\n"},
  };
  for (const example& e : examples) {
    const command_result r = run(e.args);
    EXPECT_EQ(r.status, e.status) << e.args.back();
    EXPECT_EQ(r.out, e.out) << e.args.back();
    // Holds for the examples with status 1 as well: unknown words are reported on standard output,
    // not as errors.
    EXPECT_EQ(r.err, "") << e.args.back();
  }
}

// Returns the text between "what: " and the next space or line feed, or "?" if the label is
// absent, which equals no count. In "words read: 2\nentries added: 2\n" the label "entries added"
// is found at 14, so from is 14 + 13 + 2 = 29 and the result is "2". Stopping at a space cuts off
// the breakdown in brackets after "words skipped".
std::string counts_of(const std::string& out, const std::string& what) {
  const std::size_t at = out.find(what + ": ");
  if (at == std::string::npos) return "?";
  const std::size_t from = at + what.size() + 2;
  return out.substr(from, out.find_first_of(" \n", from) - from);
}

TEST(ImportApertium, AddsTheNewPairsToTheFileAndKeepsTheOldOne) {
  testing::temp_folder folder;
  // One pair that the stream repeats and one of the lexicon's own, to see that the first is not
  // doubled and the second is not lost.
  const std::string before = "sust(\"avi\")\r\nverb(\"zorvalejar\")\r\n";
  folder.write("analisis.len", before);

  const command_result r = run({"import-apertium"}, fixture("words.lt-proc.txt"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(counts_of(r.out, "words read"), "98");
  EXPECT_EQ(counts_of(r.out, "entries already in the lexicon"), "5");  // avi, and the repeats
  EXPECT_EQ(counts_of(r.out, "words skipped"), "12");
  // The backup holds the file as it was before the import, byte for byte.
  EXPECT_EQ(folder.read("analisis.bak"), before);

  const std::string after = folder.read("analisis.len");
  // The old pairs stay first in their tables; avi is not added again.
  EXPECT_EQ(after.rfind("sust(\"avi\")\r\nsust(\"seu\")\r\nsust(\"abric\")\r\n", 0), 0u)
      << after.substr(0, 80);
  EXPECT_NE(after.find("verb(\"zorvalejar\")\r\n"), std::string::npos);
  // The check above found this pair at position 0, so a search from 1 can find only a second copy.
  EXPECT_EQ(after.find("sust(\"avi\")", 1), std::string::npos);
  // The expected word is converted with _cp because the file does not hold the accented letter as
  // UTF-8.
  EXPECT_NE(after.find("pronom(\"" + "vostè"_cp + "\")\r\n"), std::string::npos);

  // Importing the same stream again adds nothing and leaves both files.
  const command_result again =
      run({"import-apertium", "--lexicon", "analisis.len"}, fixture("words.lt-proc.txt"));
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(counts_of(again.out, "entries added"), "0");
  EXPECT_EQ(folder.read("analisis.len"), after);
  // A second backup would hold the enlarged lexicon, so the unchanged one shows that an import
  // with nothing to add does not replace it.
  EXPECT_EQ(folder.read("analisis.bak"), before);
}

TEST(ImportApertium, CreatesAMissingLexiconFile) {
  testing::temp_folder folder;
  const command_result r =
      run({"import-apertium", "--lexicon=new.len"}, "^avi/avi<n><m><sg>$\n^agafa/agafar<vblex>$\n");
  ASSERT_EQ(r.status, 0) << r.err;
  // The entry is the form before the slash, not the base form after it: agafa/agafar gives
  // "agafa". The tag n leads to sust and vblex to verb.
  EXPECT_EQ(folder.read("new.len"), "sust(\"avi\")\r\nverb(\"agafa\")\r\n");
  // There was no earlier file, so there is nothing to back up.
  EXPECT_FALSE(folder.exists("new.bak"));
  EXPECT_EQ(r.out,
            "words read: 2\nentries added: 2\nentries already in the lexicon: 0\n"
            "words skipped: 0 (unknown to the analyser 0, no word class 0, not one word 0, not "
            "in code page 437 0)\n");

  // An empty stream still leaves a (empty) lexicon file behind.
  const command_result empty = run({"import-apertium", "--lexicon", "empty.len"}, "");
  EXPECT_EQ(empty.status, 0);
  EXPECT_TRUE(folder.exists("empty.len"));
  EXPECT_EQ(folder.read("empty.len"), "");
}

TEST(ImportApertium, ABadLexiconFileOrABrokenStreamChangesNothing) {
  testing::temp_folder folder;
  const std::string bad = "sust(\"avi\")\r\nverb (\"x\")\r\nsust(\"gat\")\r\n";
  folder.write("analisis.len", bad);
  // The stream is well formed here, so the failure can come only from the lexicon's second line,
  // where a space stands before the bracket.
  const command_result r = run({"import-apertium"}, "^casa/casa<n>$");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  // The same three values as the screen's load-error report: the line, the
  // characters of it read (the class name "verb "), the position of its start.
  EXPECT_NE(r.err.find("error 1107"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("  line: verb (\"x\")\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("  characters read: 5\n"), std::string::npos) << r.err;
  // The first line has 11 characters and a carriage return, which makes 12; the line feed is not
  // counted in it.
  EXPECT_NE(r.err.find("  position in the file: 12\n"), std::string::npos) << r.err;
  EXPECT_EQ(folder.read("analisis.len"), bad);
  EXPECT_FALSE(folder.exists("analisis.bak"));

  folder.write("good.len", "sust(\"avi\")\r\n");
  // The word casa is complete and only gat lacks its closing $, yet casa is not added either: a
  // stream that breaks off must leave the file as it was, with no backup made.
  const command_result broken =
      run({"import-apertium", "--lexicon", "good.len"}, "^casa/casa<n>$ ^gat/gat<n>");
  EXPECT_EQ(broken.status, 2);
  EXPECT_NE(broken.err.find("ends inside a word"), std::string::npos) << broken.err;
  EXPECT_EQ(folder.read("good.len"), "sust(\"avi\")\r\n");
  EXPECT_FALSE(folder.exists("good.bak"));
}

TEST(ImportApertium, AFileThatCannotBeWrittenExitsWithTwo) {
  testing::temp_folder folder;
  // The lexicon file would go into a folder that does not exist.
  const command_result r =
      run({"import-apertium", "--lexicon", "missing/analisis.len"}, "^avi/avi<n>$");
  EXPECT_EQ(r.status, 2);
  // Only the path and the word error are compared; the number after them is left open.
  EXPECT_NE(r.err.find("missing/analisis.len: error "), std::string::npos) << r.err;
  // The word was read, but no counts are printed for an import that was not saved.
  EXPECT_EQ(r.out, "");
}

}  // namespace
}  // namespace zv
