#include "lexicon/tokenizer.h"

#include <gtest/gtest.h>

#include "grid/cp437.h"

namespace zv {
namespace {

struct split_case {
  const char* name;
  std::string text;
  std::vector<std::string> words;
  std::vector<int> columns;  // empty: not checked
};

class Splitting : public ::testing::TestWithParam<split_case> {};

TEST_P(Splitting, GivesTheWordsAndColumns) {
  const split_case& c = GetParam();
  const word_split s = split_words(c.text);
  EXPECT_EQ(s.words, c.words);
  if (!c.columns.empty()) {
    EXPECT_EQ(s.columns, c.columns);
  }
  EXPECT_EQ(s.words.size(), s.columns.size());
}

INSTANTIATE_TEST_SUITE_P(
    Tokens, Splitting,
    ::testing::Values(
        split_case{"ExampleColumns", "el meu avi", {"el", "meu", "avi"}, {5, 13, 21}},
        split_case{"WorkedExample",
                   "el meu avi agafa el seu abric",
                   {"el", "meu", "avi", "agafa", "el", "seu", "abric"},
                   {5, 13, 21, 30, 38, 46, 55}},
        split_case{
            "BlanksAnywhere", "  \tel   meu\r\n avi \f\v ", {"el", "meu", "avi"}, {5, 13, 21}},
        split_case{"OnlyBlanks", " \t  ", {}, {}}, split_case{"Empty", "", {}, {}},
        split_case{"Apostrophe", "l'home", {"l", "'", "home"}, {5, 11, 18}},
        split_case{"Hyphen", "digues-li", {"digues", "-", "li"}, {}},
        split_case{"UnderscoreInside", "a_1b c", {"a_1b", "c"}, {}},
        split_case{"UnderscoreFirst", "_ab", {"_", "ab"}, {}},
        split_case{"CapitalCedillaAlone",
                   "\x80"
                   "a",
                   {"\x80", "a"},
                   {}},
        split_case{"SmallCedillaInWord",
                   "pla\x87"
                   "a",
                   {"pla\x87"
                    "a"},
                   {}},
        split_case{"AccentedLetters", "\x82s \xA0 \xA4", {"\x82s", "\xA0", "\xA4"}, {}},
        split_case{"OtherBytes", "\x9C\xA8\xAB\xFA", {"\x9C", "\xA8", "\xAB", "\xFA"}, {}},
        split_case{"Punctuation", "hola, t\x82!", {"hola", ",", "t\x82", "!"}, {}},
        split_case{"LetterThenDigits", "a12b 3", {"a12b", "3"}, {}},
        split_case{"Number", "123abc", {"123", "abc"}, {}},
        split_case{"LargestShort", "32767", {"32767"}, {}},
        split_case{"AboveShort", "32768", {"32768"}, {}},
        split_case{"AboveShortWithPoint", "40000.5x", {"40000.5", "x"}, {}},
        // Above 32767 a number is read as a real even where a small one
        // would not be: "e+" starts no real after a small run of digits.
        split_case{"AboveShortTakesAPlusExponent", "32768e+5", {"32768e+5"}, {}},
        split_case{"LargestShortLeavesAPlusExponent", "32767e+5", {"32767", "e", "+", "5"}, {}},
        split_case{"LeadingZerosDoNotMakeItLarge", "032767e+5", {"032767", "e", "+", "5"}, {}},
        split_case{"LongRunIsLarge", "123456789012345678901e+2", {"123456789012345678901e+2"}, {}},
        split_case{"LargeWithBarePoint", "40000.x", {"40000", ".", "x"}, {}},
        split_case{"LargeWithBareExponent", "40000e", {"40000", "e"}, {}},
        split_case{"Real", "3.5", {"3.5"}, {}},
        split_case{"RealWithExponent", "3.5e2", {"3.5e2"}, {}},
        split_case{"Exponent", "1e5", {"1e5"}, {}},
        split_case{"CapitalExponent", "1E5", {"1E5"}, {}},
        split_case{"NegativeExponent", "2e-3", {"2e-3"}, {}},
        split_case{"PointThenLetter", "3.a", {"3", ".", "a"}, {}},
        split_case{"PointAtEnd", "3.", {"3", "."}, {}},
        split_case{"ExponentLetterOnly", "3e", {"3", "e"}, {}},
        split_case{"PlusExponentIsNoReal", "1e+5", {"1", "e", "+", "5"}, {}},
        split_case{"RealCutAtBareExponent", "3.5e-x", {"3.5", "e", "-", "x"}, {}},
        split_case{"PointMinusDigit", "3.-5", {"3", ".", "-", "5"}, {}},
        split_case{"ExponentThenPoint", "1e5.5", {"1e5", ".", "5"}, {}},
        split_case{"ShortPoint", "7.0.1", {"7.0", ".", "1"}, {}}),
    [](const ::testing::TestParamInfo<split_case>& p) { return std::string(p.param.name); });

// What the tokenizer makes of every byte, in ranges whose ends are the
// ends of the letter table: a blank separates, a letter starts a word and
// goes on in one, a digit starts a number and goes on in a word, any
// other byte is a token of its own. Code page 437 letters: A-Z, a-z,
// 0x81-0x9B (ü to ¢; the capital Ç, 0x80, is none), 0x9D-0xA7, 0xA9 and
// 0xAA.
enum class sort { blank, digit, letter, other };

struct byte_range {
  int first, last;
  sort what;
};

const std::vector<byte_range> byte_sorts = {
    {0x00, 0x08, sort::other},  {0x09, 0x0D, sort::blank},  {0x0E, 0x1F, sort::other},
    {0x20, 0x20, sort::blank},  {0x21, 0x2F, sort::other},  {0x30, 0x39, sort::digit},
    {0x3A, 0x40, sort::other},  {0x41, 0x5A, sort::letter}, {0x5B, 0x60, sort::other},
    {0x61, 0x7A, sort::letter}, {0x7B, 0x80, sort::other},  {0x81, 0x9B, sort::letter},
    {0x9C, 0x9C, sort::other},  {0x9D, 0xA7, sort::letter}, {0xA8, 0xA8, sort::other},
    {0xA9, 0xAA, sort::letter}, {0xAB, 0xFF, sort::other},
};

// The sort of a byte as the tokens show it.
sort sort_shown(char b) {
  const std::string first = std::string(1, b) + "a", after = std::string("a") + b;
  const auto starting = front_token(first), following = front_token(after);
  if (!starting || !following) return sort::other;  // never: "a" is a token
  if (starting->token == "a") return sort::blank;
  if (starting->token.size() == 2) return sort::letter;
  // Underscores go on in a word too, but start none.
  if (following->token.size() == 2 && b != '_') return sort::digit;
  return sort::other;
}

const char* name_of(sort s) {
  switch (s) {
    case sort::blank:
      return "blank";
    case sort::digit:
      return "digit";
    case sort::letter:
      return "letter";
    case sort::other:
      return "other";
  }
  return "?";
}

TEST(ByteSorts, EveryByteUpToTheEndsOfTheLetterTable) {
  int next = 0;
  for (const byte_range& r : byte_sorts) {
    ASSERT_EQ(r.first, next) << "the ranges cover every byte once";
    next = r.last + 1;
    for (int b = r.first; b <= r.last; ++b) {
      const char byte = static_cast<char>(b);
      EXPECT_STREQ(name_of(sort_shown(byte)), name_of(r.what))
          << "byte 0x" << std::hex << b << " (" << cp437_to_utf8(std::string(1, byte), true) << ")";
      EXPECT_EQ(is_mark_token(std::string(1, byte)), r.what == sort::other)
          << "byte 0x" << std::hex << b;
    }
  }
  EXPECT_EQ(next, 256);
  // A word of the letters at the table's ends, and a word cut at the bytes
  // just outside them.
  EXPECT_EQ(split_words("\x41\x5A\x61\x7A\x81\x9B\x9D\xA7\xA9\xAA").words,
            std::vector<std::string>{"\x41\x5A\x61\x7A\x81\x9B\x9D\xA7\xA9\xAA"});
  EXPECT_EQ(split_words("a\x80"
                        "b\x9C"
                        "c\xA8"
                        "d\xAB"
                        "e")
                .words,
            (std::vector<std::string>{"a", "\x80", "b", "\x9C", "c", "\xA8", "d", "\xAB", "e"}));
}

TEST(FrontToken, GivesTheRestUnchanged) {
  const auto t = front_token("  el  meu ");
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ(t->token, "el");
  EXPECT_EQ(t->rest, "  meu ");
  EXPECT_FALSE(front_token(" \t\n").has_value());
}

TEST(WordColumns, FollowTheWordLengths) {
  EXPECT_EQ(word_column(4, 2), 5);
  EXPECT_EQ(word_column(4, 3), 6);
  EXPECT_EQ(next_word_start(4, 2), 11);
  EXPECT_EQ(next_word_start(11, 3), 19);
}

}  // namespace
}  // namespace zv
