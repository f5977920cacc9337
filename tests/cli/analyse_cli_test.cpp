// `zorvalen analyse` against the screen: the same sentences typed into the
// whole interactive program (scripted terminal) and given to the command
// line must give the same word classes and the same tree, in every format.
#include "cli/analyse_cli.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "grid/cp437.h"
#include "lexicon/lexicon_file.h"
#include "service/tree_output.h"
#include "support/command_call.h"
#include "support/program_process.h"
#include "support/program_run.h"
#include "support/temp_folder.h"
#include "terminal/pc_keys.h"

namespace zv {
namespace {

using json = nlohmann::json;

// The JSON text as a value; a discarded value (is_discarded) when it is not
// JSON.
json read_json(const std::string& text) { return json::parse(text, nullptr, false); }

using testing::command_result;

command_result analyse(const std::vector<std::string>& args, const std::string& input = "",
                       bool colour = false) {
  return testing::call_command([&](cli_io& io) { return analyse_command_line(args, io); }, input,
                               colour);
}

// The lexicon of the program's example sentence, and a few words more for
// the other shapes of tree.
const char* const lexicon_text =
    "sust(\"avi\")\nsust(\"abric\")\nsust(\"gat\")\nsust(\"casa\")\npropio(\"Joan\")\n"
    "pronom(\"es\")\npronom(\"jo\")\nrel(\"que\")\nart(\"el\")\nart(\"la\")\nadj(\"meu\")\n"
    "adj(\"seu\")\nadj(\"bonic\")\nadv(\"molt\")\nadv(\"b\x82\")\nconjunc(\"i\")\n"
    "prepos(\"de\")\nverb(\"agafa\")\nverb(\"menja\")\nverb(\"dorm\")\nverb(\"veu\")\n";

// What the interactive program shows for one sentence: its class listing
// and the screen at the key wait after the drawing (or after the message).
struct screen_run {
  screen listing{};
  screen final{};
};

screen_run type_into_program(const std::string& sentence_cp437, int unknown_words) {
  testing::program_run run;
  load_facts_from_text(run.app().lex(), lexicon_text);
  std::vector<screen> waits;
  run.keys().on_wait = [&waits](const screen& s) { waits.push_back(s); };
  run.keys().extended(pc::scan::up).key(pc::enter);  // ANALITZAR
  run.keys().type(sentence_cp437).key(pc::enter);
  for (int i = 0; i < unknown_words; ++i) run.keys().key('n');  // do not add it
  run.keys().key(' ');                                          // past the class listing
  EXPECT_FALSE(run.run());
  screen_run r;
  r.final = run.keys().shown();
  // The listing stands at the wait that the space answers.
  if (waits.size() >= 2) r.listing = waits[waits.size() - 2];
  return r;
}

std::string trimmed_right(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Window 1's text area (screen rows 1-23, columns 1-78) as the text format
// prints it: UTF-8 rows without trailing blanks, none after the last row
// that shows something.
std::string tree_rows_of(const screen& s) {
  std::vector<std::string> rows;
  for (int r = 1; r <= 23; ++r)
    rows.push_back(trimmed_right(cp437_to_utf8(testing::row_text(s, r, 1, 78), true)));
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  std::string out;
  for (const std::string& row : rows) out += row + "\n";
  return out;
}

// The same area as the coloured text format shows it: characters and
// attributes.
std::string coloured_tree_rows_of(const screen& s) {
  grid_canvas area(23, 78);
  for (int r = 0; r < 23; ++r)
    for (int c = 0; c < 78; ++c) area.at(r, c) = s.at(r + 1, c + 1);
  return canvas_text(area, true);
}

// The class listing of the screen, one "word : label" line per word.
std::string listing_of(const screen& s, std::size_t words) {
  std::string out;
  for (std::size_t k = 0; k < words; ++k) {
    // "   " + " word " + " : " + label, from the window's column 0.
    std::string row = trimmed_right(
        cp437_to_utf8(testing::row_text(s, 3 + 2 * static_cast<int>(k), 1, 78), true));
    const std::size_t colon = row.find("  : ");
    if (row.rfind("    ", 0) != 0 || colon == std::string::npos)
      return out + "(unreadable: " + row + ")\n";
    out += row.substr(4, colon - 4) + " : " + row.substr(colon + 4) + "\n";
  }
  return out;
}

// The bracket notation of a JSON tree, made the way the brackets format
// describes it, so that the two formats can be held against each other.
std::string brackets_of(const json& node, bool root) {
  std::string out = "[" + (root ? std::string("S") : node["label"].get<std::string>());
  if (node.contains("word")) out += " " + node["word"].get<std::string>();
  if (node.contains("children"))
    for (const json& child : node["children"]) out += " " + brackets_of(child, false);
  return out + "]";
}

// Whether every label of the JSON tree stands on the screen on its row with
// its column inside it, and every leaf's word two rows below.
::testing::AssertionResult tree_is_on_screen(const json& node, const screen& s, bool root) {
  const auto on_row = [&s](int row, int column, const std::string& text) {
    const std::string line = cp437_to_utf8(testing::row_text(s, row + 1, 1, 78), true);
    for (std::size_t at = line.find(text); at != std::string::npos; at = line.find(text, at + 1)) {
      // The trimmed label, or the word, covers the column or stands next to it.
      const int from = static_cast<int>(at), to = from + static_cast<int>(text.size());
      if (column >= from - 1 && column <= to) return true;
    }
    return false;
  };
  const int row = node["row"].get<int>();
  const int column = node["column"].get<int>();
  const std::string label = node["label"].get<std::string>();
  if (!root && !on_row(row, column, label))
    return ::testing::AssertionFailure()
           << "label " << label << " not at row " << row << ", column " << column;
  if (node.contains("word")) {
    const std::string word = node["word"].get<std::string>();
    if (!on_row(row + 2, column, word))
      return ::testing::AssertionFailure() << "word " << word << " not under " << label;
  }
  if (node.contains("children")) {
    for (const json& child : node["children"]) {
      const auto r = tree_is_on_screen(child, s, false);
      if (!r) return r;
    }
  }
  return ::testing::AssertionSuccess();
}

struct sentence_case {
  const char* sentence;  // UTF-8
  bool recognised;
  int unknown_words = 0;  // the screen asks about each; the answer is no
};

// The program's example and one sentence for each shape of tree the display
// draws, with a few that the grammar or the drawing rejects.
const std::vector<sentence_case> sentences = {
    {"el meu avi agafa el seu abric", true},  // subject S7 with K4, object O5
    {"agafa el seu abric", true},             // empty subject
    {"el meu avi", true},                     // empty verb part
    {"meu agafa", true},                      // " ? " over a word that is not nominal
    {"Joan dorm", true},
    {"el gat menja", true},
    {"de Joan", true},                      // a preposition as determiner
    {"Joan menja molt", true},              // lone adverb object
    {"Joan menja bonic", true},             // " PN " over a lone adjective
    {"Joan veu molt bé", true},             // two adverbs
    {"el gat de la casa dorm", true},       // prepositional complement
    {"el gat que menja", true},             // relative clause
    {"el gat i dorm", true},                // conjoined clause
    {"el gat veu la casa de Joan", false},  // no case draws an object with a complement
    {"Joan veu el gat", true},
    {"Joan es", true},  // a reflexive pronoun as complement
    {"   ", true},      // blanks only: the root alone
    {"Joan i Joan", false},
    {"el gat de", false},       // parsed, but no parse can be drawn
    {"el gos dorm", false, 1},  // a word of no class
};

class AnalyseMatchesTheScreen : public ::testing::TestWithParam<sentence_case> {};

TEST_P(AnalyseMatchesTheScreen, InEveryFormat) {
  const sentence_case& c = GetParam();
  testing::temp_folder folder;
  folder.write("analisis.len", lexicon_text);
  const std::string typed = utf8_to_cp437(c.sentence);
  const screen_run screen = type_into_program(typed, c.unknown_words);

  const command_result text = analyse({c.sentence});
  const command_result brackets = analyse({"--format", "brackets", c.sentence});
  const command_result json_run = analyse({"--format=json", c.sentence});
  const int status = c.recognised ? 0 : 1;
  EXPECT_EQ(text.status, status);
  EXPECT_EQ(brackets.status, status);
  EXPECT_EQ(json_run.status, status);
  EXPECT_EQ(text.err + brackets.err + json_run.err, "");

  // The words with their classes, as the screen lists them.
  const std::size_t words = read_json(json_run.out)["words"].size();
  const std::string listing = listing_of(screen.listing, words);
  EXPECT_EQ(text.out.substr(0, listing.size()), listing);
  EXPECT_EQ(brackets.out.substr(0, listing.size()), listing);

  if (!c.recognised) {
    EXPECT_NE(testing::row_text(screen.final, 2, 1, 78).find(">> FRASE NO RECONEGUDA  <<"),
              std::string::npos);
    EXPECT_EQ(text.out, listing + ">> FRASE NO RECONEGUDA  <<\n");
    EXPECT_EQ(brackets.out, listing + ">> FRASE NO RECONEGUDA  <<\n");
  } else {
    // text: the listing, a blank line, then exactly the screen's rows.
    EXPECT_EQ(text.out, listing + "\n" + tree_rows_of(screen.final))
        << "screen:\n"
        << tree_rows_of(screen.final) << "analyse:\n"
        << text.out;
    // In colour, every cell's attribute as well.
    const command_result coloured = analyse({c.sentence}, "", true);
    EXPECT_EQ(coloured.out, listing + "\n" + coloured_tree_rows_of(screen.final));
  }

  // json: one object on one line, that a JSON reader takes whole.
  ASSERT_EQ(json_run.out.find('\n'), json_run.out.size() - 1);
  const json object = read_json(json_run.out);
  ASSERT_FALSE(object.is_discarded()) << json_run.out;
  EXPECT_EQ(object["sentence"], c.sentence);
  EXPECT_EQ(object["recognised"], c.recognised);
  EXPECT_EQ(object["outcome"], c.recognised ? "recognised" : "not recognised");
  std::string json_listing;
  for (const json& w : object["words"])
    json_listing += w["word"].get<std::string>() + " : " + w["class"].get<std::string>() + "\n";
  EXPECT_EQ(json_listing, listing);
  if (c.recognised) {
    const json& tree = object["tree"];
    std::string label = trimmed_right(c.sentence);
    label.erase(0, label.find_first_not_of(' ') == std::string::npos
                       ? label.size()
                       : label.find_first_not_of(' '));
    EXPECT_EQ(tree["label"], label);
    EXPECT_TRUE(tree_is_on_screen(tree, screen.final, true));
    // brackets: the same tree as the JSON one.
    EXPECT_EQ(brackets.out, listing + brackets_of(tree, true) + "\n");
    std::string rows;
    for (const json& row : object["rows"]) rows += row.get<std::string>() + "\n";
    EXPECT_EQ(rows, tree_rows_of(screen.final));
  } else {
    EXPECT_TRUE(object["tree"].is_null());
  }
}

INSTANTIATE_TEST_SUITE_P(Sentences, AnalyseMatchesTheScreen, ::testing::ValuesIn(sentences),
                         [](const auto& param) { return "s" + std::to_string(param.index); });

TEST(Analyse, TheWorkedExampleInEachFormat) {
  testing::temp_folder folder;
  folder.write("analisis.len", lexicon_text);
  const std::string words =
      "el : article\nmeu : adjectiu\navi : substantiu\nagafa : verb\nel : article\n"
      "seu : adjectiu\nabric : substantiu\n";
  const command_result brackets =
      analyse({"--format", "brackets", "el meu avi agafa el seu abric"});
  EXPECT_EQ(brackets.out,
            words +
                "[S [SN [MODIF el] [MODIF meu] [NUCL avi]] [SV [VERB agafa] [COMPL [MODIF el] "
                "[MODIF seu] [NUCL abric]]]]\n");

  // The screen of the worked example, cell by cell.
  std::vector<std::string> rows(15, std::string(78, ' '));
  const auto put = [&rows](int row, int column, std::string_view text) {
    rows[row].replace(static_cast<std::size_t>(column), text.size(), text);
  };
  const auto bars = [&put](int row, std::initializer_list<int> columns) {
    for (const int column : columns) put(row, column, "|");
  };
  const auto link = [&put](int row, int from, int to) {  // "+" at both ends, "-" between
    put(row, from, "+" + std::string(static_cast<std::size_t>(to - from - 1), '-') + "+");
  };
  put(0, 10, " el meu avi agafa el seu abric ");
  bars(1, {25});
  link(2, 13, 25), link(2, 25, 38);
  bars(3, {13, 38});
  put(4, 12, " SN "), put(4, 37, " SV ");
  bars(5, {13, 38});
  link(6, 5, 13), link(6, 13, 21), link(6, 30, 38), link(6, 38, 46);
  bars(7, {5, 13, 21, 30, 46});
  put(8, 2, " MODIF "), put(8, 10, " MODIF "), put(8, 19, " NUCL "), put(8, 28, " VERB ");
  put(8, 43, " COMPL ");
  put(9, 2, "-------"), put(9, 10, "-------"), put(9, 19, "------"), put(9, 28, "------");
  bars(9, {46});
  put(10, 4, "el"), put(10, 12, "meu"), put(10, 20, "avi"), put(10, 28, "agafa");
  link(10, 38, 46), link(10, 46, 55);
  bars(11, {38, 46, 55});
  put(12, 35, " MODIF "), put(12, 43, " MODIF "), put(12, 53, " NUCL ");
  put(13, 35, "-------"), put(13, 43, "-------"), put(13, 53, "------");
  put(14, 37, "el"), put(14, 45, "seu"), put(14, 53, "abric");
  std::string tree;
  for (const std::string& row : rows) tree += trimmed_right(row) + "\n";

  const command_result text = analyse({"el meu avi agafa el seu abric"});
  EXPECT_EQ(text.out, words + "\n" + tree);
}

TEST(Analyse, ColourComesFromTheCellAttributes) {
  testing::temp_folder folder;
  folder.write("analisis.len", lexicon_text);
  const command_result plain = analyse({"Joan dorm"}, "", false);
  const command_result coloured = analyse({"Joan dorm"}, "", true);
  EXPECT_EQ(plain.out.find('\x1b'), std::string::npos);
  // The root label black on light grey, " SN " bright white on red, leaf
  // labels blue on green, and every row reset at its end.
  EXPECT_NE(coloured.out.find("\x1b[0;30;47m Joan dorm \x1b[0m\n"), std::string::npos)
      << coloured.out;
  EXPECT_NE(coloured.out.find("\x1b[0;97;41m SN \x1b[0;37;40m"), std::string::npos);
  EXPECT_NE(coloured.out.find("\x1b[0;34;42m NUCL \x1b[0;37;40m"), std::string::npos);
  EXPECT_NE(coloured.out.find("\x1b[0m\n"), std::string::npos);
  // The listing is the same either way; brackets and json never colour.
  EXPECT_EQ(coloured.out.substr(0, 30), plain.out.substr(0, 30));
  EXPECT_EQ(analyse({"--format", "json", "Joan dorm"}, "", true).out.find('\x1b'),
            std::string::npos);
  EXPECT_EQ(analyse({"--format", "brackets", "Joan dorm"}, "", true).out.find('\x1b'),
            std::string::npos);
}

TEST(Analyse, ReadsTheLinesOfStandardInputInUtf8OrCodePage437) {
  testing::temp_folder folder;
  folder.write("analisis.len", lexicon_text);
  // CR LF and LF line ends, an empty line (skipped), "bé" in UTF-8 and in
  // code page 437: both give the UTF-8 "bé".
  const command_result r =
      analyse({"--format", "brackets"}, "Joan dorm\r\n\nJoan veu molt bé\nJoan veu molt b\x82\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "Joan : nom propi\ndorm : verb\n[S [SN [NUCL Joan]] [SV [VERB dorm]]]\n\n"
            "Joan : nom propi\nveu : verb\nmolt : adverbi\nbé : adverbi\n"
            "[S [SN [NUCL Joan]] [SV [VERB veu] [COMPL [ADV molt] [ADV bé]]]]\n\n"
            "Joan : nom propi\nveu : verb\nmolt : adverbi\nbé : adverbi\n"
            "[S [SN [NUCL Joan]] [SV [VERB veu] [COMPL [ADV molt] [ADV bé]]]]\n");
  // The same sentence given as an argument in code page 437.
  EXPECT_EQ(analyse({"--format", "brackets", "Joan veu molt b\x82"}).out,
            "Joan : nom propi\nveu : verb\nmolt : adverbi\nbé : adverbi\n"
            "[S [SN [NUCL Joan]] [SV [VERB veu] [COMPL [ADV molt] [ADV bé]]]]\n");
}

TEST(Analyse, ExitStatuses) {
  testing::temp_folder folder;
  folder.write("analisis.len", lexicon_text);
  folder.write("other.len", "verb(\"dorm\")\r\n");
  folder.write("bad.len", "sust(\"avi\")\r\nsust(\"gat\")\r\nsust(\"x\"\r\n");
  struct example {
    std::vector<std::string> args;
    std::string input;
    int status;
  };
  const std::vector<example> examples = {
      {{"Joan dorm", "el gat menja"}, "", 0},
      {{}, "Joan dorm\nel gat menja\n", 0},
      {{}, "", 0},  // nothing to analyse, nothing that failed
      {{"Joan dorm", "Joan i Joan", "el gat menja"}, "", 1},
      {{}, "Joan i Joan\nJoan dorm\n", 1},
      {{"--lexicon", "other.len", "Joan dorm"}, "", 1},  // Joan is unknown there
      {{"--lexicon", "other.len", "dorm"}, "", 0},
      {{"--lexicon", "missing.len", "Joan dorm"}, "", 2},
      {{"--lexicon", "bad.len", "Joan dorm"}, "", 2},
      {{"--format", "tree", "Joan dorm"}, "", 2},
  };
  for (const example& e : examples) {
    const command_result r = analyse(e.args, e.input);
    EXPECT_EQ(r.status, e.status) << (e.args.empty() ? e.input : e.args.back());
    EXPECT_EQ(r.err.empty(), e.status != 2) << r.err;
  }
  // A bad lexicon file: nothing is analysed, and the report gives the bad
  // line, the characters of it read and the position of its start.
  const command_result bad = analyse({"--lexicon", "bad.len", "Joan dorm"});
  EXPECT_EQ(bad.out, "");
  EXPECT_EQ(bad.err,
            "zorvalen: bad.len: lexicon not loaded: error 1109 in a line of the file\n"
            "  line: sust(\"x\"\n  characters read: 9\n  position in the file: 24\n");
}

TEST(Analyse, BracketsAndQuotesInWordsAreEscaped) {
  testing::temp_folder folder;
  folder.write("analisis.len",
               "propio(\"[\")\npropio(\"\\\"\")\npropio(\"\\\\\")\nverb(\"dorm\")\n");
  EXPECT_EQ(analyse({"--format", "brackets", "[ dorm", "\\ dorm"}).out,
            "[ : nom propi\ndorm : verb\n[S [SN [NUCL \\[]] [SV [VERB dorm]]]\n\n"
            "\\ : nom propi\ndorm : verb\n[S [SN [NUCL \\\\]] [SV [VERB dorm]]]\n");
  const command_result json_run = analyse({"--format", "json", "\" dorm\t"});
  EXPECT_EQ(json_run.status, 0);
  const json object = read_json(json_run.out);
  ASSERT_FALSE(object.is_discarded()) << json_run.out;
  EXPECT_EQ(object["sentence"], "\" dorm\t");
  EXPECT_EQ(object["words"].at(0)["word"], "\"");
  EXPECT_NE(json_run.out.find("\"sentence\":\"\\\" dorm\\t\""), std::string::npos) << json_run.out;
}

TEST(Analyse, UnknownWordsStayUnknownAndTheLexiconFileIsNotChanged) {
  testing::temp_folder folder;
  folder.write("analisis.len", lexicon_text);
  const command_result r = analyse({"el gos dorm"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "el : article\ngos : paraula desconeguda\ndorm : verb\n>> FRASE NO RECONEGUDA  <<\n");
  EXPECT_EQ(folder.read("analisis.len"), lexicon_text);
  EXPECT_FALSE(folder.exists("analisis.bak"));
}

}  // namespace
}  // namespace zv

namespace zv {
namespace {

TEST(Analyse, ASentenceOfMoreThanAThousandWordsIsRefusedNotAnalysed) {
  testing::temp_folder folder;
  folder.write("analisis.len", lexicon_text);
  std::string line;
  for (int i = 0; i < 1001; ++i) line += "Joan ";
  const command_result r = analyse({"--format", "brackets"}, line + "\nJoan dorm\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "sentence too long: 1001 words (at most 1000)\n\n"
            "Joan : nom propi\ndorm : verb\n[S [SN [NUCL Joan]] [SV [VERB dorm]]]\n");
  const command_result json_run = analyse({"--format", "json"}, line + "\n");
  const json object = read_json(json_run.out);
  ASSERT_FALSE(object.is_discarded()) << json_run.out;
  EXPECT_EQ(object["outcome"], "too long");
}

// A line of more bytes than any sentence of 1,000 words needs is refused
// from its first 64 KiB, whatever its words; an empty line after it, and
// the sentence after that, are taken as usual.
TEST(Analyse, ALineAboveTheByteLimitIsRefusedFromItsStart) {
  testing::temp_folder folder;
  folder.write("analisis.len", lexicon_text);
  const std::string long_word(70000, 'a');
  const command_result r =
      analyse({"--format", "brackets"}, "Joan " + long_word + "\n\nJoan dorm\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "sentence too long: more than 65536 bytes (at most 1000 words)\n\n"
            "Joan : nom propi\ndorm : verb\n[S [SN [NUCL Joan]] [SV [VERB dorm]]]\n");
  // Exactly at the limit, it is a sentence like any other.
  const command_result at_limit = analyse({"--format", "brackets"}, std::string(65536, 'a') + "\n");
  EXPECT_EQ(at_limit.out.rfind("sentence too long", 0), std::string::npos)
      << at_limit.out.substr(0, 80);
}

}  // namespace
}  // namespace zv

namespace zv {
namespace {

// A carriage return alone ends a line, as in the text files of the old Mac
// OS, and a sentence of running text with it; CR LF stays one line end. A
// lone one inside a sentence given as an argument is a line end there too,
// which in a sentence stands between two words.
TEST(Analyse, ACarriageReturnAloneEndsTheLine) {
  testing::temp_folder folder;
  folder.write("analisis.len", lexicon_text);
  const std::string joan = "Joan : nom propi\ndorm : verb\n[S [SN [NUCL Joan]] [SV [VERB dorm]]]\n";
  const std::string gat =
      "el : article\ngat : substantiu\nmenja : verb\n"
      "[S [SN [MODIF el] [NUCL gat]] [SV [VERB menja]]]\n";
  struct line_end_case {
    std::vector<std::string> args;
    std::string input;
    std::string out;
  };
  const line_end_case cases[] = {
      {{}, "Joan dorm\rel gat menja\n", joan + "\n" + gat},
      {{}, "Joan dorm\r\nel gat menja\r", joan + "\n" + gat},
      {{}, "Joan dorm\r\r\nel gat menja", joan + "\n" + gat},  // an empty line between
      {{"--text"}, "Joan dorm\rel gat menja", joan + "\n" + gat},
      {{"--text", "Joan dorm\rel gat menja"}, "", joan + "\n" + gat},
      {{"--text", "Joan dorm\r\nel gat menja"}, "", joan + "\n" + gat},
      {{"Joan\rdorm"},
       "",
       "Joan : nom propi\ndorm : verb\n[S [SN [NUCL Joan]] [SV [VERB dorm]]]\n"},
      {{"Joan dorm\r\n"}, "", joan},
  };
  for (const line_end_case& c : cases) {
    SCOPED_TRACE(c.input + (c.args.empty() ? "" : c.args.back()));
    std::vector<std::string> args = {"--format", "brackets"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const command_result r = analyse(args, c.input);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
  }
  // The program itself, reading a file with lone carriage returns.
  folder.write("mac.txt", "Joan dorm\rel gat menja\r");
  const testing::process_outcome run = testing::run_process(
      {{"analyse", "--format", "brackets"}, testing::process_setup::input::file, "mac.txt"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, joan + "\n" + gat);
}

// The words that the notation of the parse uses itself (",", ")", "none")
// and the quote and the backslash: each word in quotes, so that the parse
// reads back as the one tree it is.
TEST(Analyse, TheParseOfJsonQuotesItsWords) {
  testing::temp_folder folder;
  folder.write("analisis.len",
               "propio(\")\")\npropio(\",\")\npropio(\"none\")\npropio(\"\\\"\")\n"
               "propio(\"\\\\\")\nverb(\"dorm\")\nart(\"el\")\nsust(\"gat\")\n");
  const struct {
    const char* sentence;
    const char* parse;
  } cases[] = {
      {") dorm", R"p(sent(nounp(none,")",none),verb("dorm")))p"},
      {", dorm", R"p(sent(nounp(none,",",none),verb("dorm")))p"},
      {"none dorm", R"p(sent(nounp(none,"none",none),verb("dorm")))p"},
      {"\" dorm", R"p(sent(nounp(none,"\"",none),verb("dorm")))p"},
      {"\\ dorm", R"p(sent(nounp(none,"\\",none),verb("dorm")))p"},
      {"el gat", R"p(sent(nounp(determ("el"),"gat",none),none))p"},
  };
  for (const auto& c : cases) {
    const command_result r = analyse({"--format", "json", "--all", c.sentence});
    ASSERT_EQ(r.status, 0) << c.sentence << ": " << r.out;
    const json object = read_json(r.out);
    ASSERT_FALSE(object.is_discarded()) << r.out;
    EXPECT_EQ(object["parse"], c.parse);
    EXPECT_EQ(object["readings"][0]["parse"], c.parse);
  }
}

}  // namespace
}  // namespace zv
