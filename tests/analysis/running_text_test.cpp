// Running text's first words and capitals: a first word is taken in lower
// case only when no class holds it as written and some class holds its
// lower-case form; and lower_case folds exactly the capitals that code page
// 437 has a small letter for, each to its own small letter.
#include "analysis/running_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grid/cp437.h"
#include "lexicon/lexicon_file.h"

namespace zv {
namespace {

// Every capital of code page 437 beside its small letter, in UTF-8.
struct capital_pair {
  const char* capital;
  const char* small;
};
const std::vector<capital_pair> capitals = {{"Ç", "ç"}, {"Ä", "ä"}, {"Å", "å"}, {"É", "é"},
                                            {"Æ", "æ"}, {"Ö", "ö"}, {"Ü", "ü"}, {"Ñ", "ñ"}};

TEST(LowerCase, FoldsEveryCapitalToItsOwnSmallLetterAndNoOtherByte) {
  // The expected small letter of every byte, from the pairs above and A-Z.
  std::string expected(256, '\0');
  for (int b = 0; b < 256; ++b)
    expected[static_cast<std::size_t>(b)] =
        static_cast<char>(b >= 'A' && b <= 'Z' ? b + ('a' - 'A') : b);
  for (const capital_pair& p : capitals) {
    const std::string capital = utf8_to_cp437(p.capital), small = utf8_to_cp437(p.small);
    ASSERT_EQ(capital.size(), 1u) << p.capital;
    ASSERT_EQ(small.size(), 1u) << p.small;
    expected[static_cast<uint8_t>(capital[0])] = small[0];
    EXPECT_EQ(cp437_to_utf8(lower_case(capital)), p.small) << p.capital;
  }
  for (int b = 0; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    EXPECT_EQ(lower_case(byte), std::string(1, expected[static_cast<std::size_t>(b)]))
        << "byte 0x" << std::hex << b << " (" << cp437_to_utf8(byte, true) << ")";
  }
  // A word keeps its length and its small letters.
  EXPECT_EQ(lower_case(utf8_to_cp437("ÉSSER Çà ÑÜ")), utf8_to_cp437("ésser çà ñü"));
}

// The other accented capitals of Catalan have no byte in code page 437:
// read from UTF-8 they are "?", which no folding turns into a letter.
TEST(LowerCase, CapitalsThatCodePage437LacksAreNoLetters) {
  for (const char* capital : {"À", "È", "Í", "Ï", "Ò", "Ó", "Ú"}) {
    EXPECT_EQ(utf8_to_cp437(capital), "?") << capital;
    EXPECT_EQ(lower_case(utf8_to_cp437(capital)), "?") << capital;
  }
}

// A small lexicon: words known only in lower case, a name known only with
// its capital, and a word known in both forms.
lexicon folding_lexicon() {
  lexicon lex;
  std::string facts =
      "art(\"el\")\r\nsust(\"gat\")\r\nverb(\"menja\")\r\npropio(\"Joan\")\r\n"
      "sust(\"Roca\")\r\nsust(\"roca\")\r\n";
  for (const capital_pair& p : capitals) facts += "sust(\"" + std::string(p.small) + "s\")\r\n";
  load_facts_from_text(lex, utf8_to_cp437(facts));
  return lex;
}

struct fold_case {
  const char* text;  // UTF-8
  const char* line;  // what is analysed
  const char* fold;  // the folded word as written, or "" for none
};

TEST(RunningTextFolding, OnlyAFirstWordWhoseLowerCaseFormAloneIsKnown) {
  const lexicon lex = folding_lexicon();
  std::vector<fold_case> cases = {
      {"El gat menja.", "el gat menja", "El"},
      // Known as written: a name, and a word that both forms name.
      {"Joan menja.", "Joan menja", ""},
      {"Roca menja.", "Roca menja", ""},
      // Unknown in both forms: it stays as written.
      {"Xgat menja.", "Xgat menja", ""},
      {"GATS menja.", "GATS menja", ""},
      // Not the first word: a capital there stays, known in lower case or not.
      {"el Gat menja.", "el Gat menja", ""},
      {"el gat Menja Xgat.", "el gat Menja Xgat", ""},
      // Already in lower case, known or not: nothing to fold.
      {"el gat.", "el gat", ""},
      {"xgat menja.", "xgat menja", ""},
      // A mark left out before it does not make the word less first.
      {"(El gat) menja.", "el gat menja", "El"},
      // A word in capitals whose lower case is known.
      {"EL gat.", "el gat", "EL"},
  };
  // Every capital of code page 437 at the start of a sentence. The capital
  // Ç is no letter to the tokenizer: a mark of its own, left out, so that
  // no word starts with it.
  cases.push_back({"Çs menja.", "s menja", ""});
  std::vector<std::string> owned;
  for (const capital_pair& p : capitals) {
    if (std::string(p.capital) == "Ç") continue;
    owned.push_back(std::string(p.capital) + "s menja.");
    owned.push_back(std::string(p.small) + "s menja");
    owned.push_back(std::string(p.capital) + "s");
  }
  for (std::size_t k = 0; k < owned.size(); k += 3)
    cases.push_back({owned[k].c_str(), owned[k + 1].c_str(), owned[k + 2].c_str()});

  for (const fold_case& c : cases) {
    const std::vector<text_sentence> s = split_running_text(utf8_to_cp437(c.text), lex);
    ASSERT_EQ(s.size(), 1u) << c.text;
    EXPECT_EQ(cp437_to_utf8(s[0].line), c.line) << c.text;
    if (std::string(c.fold).empty()) {
      EXPECT_TRUE(s[0].folded.empty()) << c.text;
    } else {
      ASSERT_EQ(s[0].folded.size(), 1u) << c.text;
      EXPECT_EQ(cp437_to_utf8(s[0].folded[0].written), c.fold) << c.text;
      EXPECT_EQ(s[0].folded[0].taken, lower_case(s[0].folded[0].written)) << c.text;
    }
  }

  // In a paragraph, the first word of each sentence, and only that one.
  const std::vector<text_sentence> paragraph =
      split_running_text(utf8_to_cp437("El gat menja. El Gat menja! Joan menja? És menja"), lex);
  ASSERT_EQ(paragraph.size(), 4u);
  const std::vector<std::string> lines = {"el gat menja", "el Gat menja", "Joan menja", "és menja"};
  for (std::size_t k = 0; k < lines.size(); ++k)
    EXPECT_EQ(cp437_to_utf8(paragraph[k].line), lines[k]) << k;
}

}  // namespace
}  // namespace zv
