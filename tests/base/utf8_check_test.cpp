#include "base/utf8_check.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "grid/cp437.h"

namespace zv {
namespace {

bool check_in_pieces(const std::string& bytes, const std::vector<std::size_t>& cuts) {
  utf8_check check;
  std::size_t from = 0;
  for (const std::size_t cut : cuts) {
    check.feed(std::string_view(bytes).substr(from, cut - from));
    from = cut;
  }
  check.feed(std::string_view(bytes).substr(from));
  return check.looks_like_utf8();
}

// Whatever the pieces, the verdict is the one looks_like_utf8 gives for the
// whole text: the loader relies on that to read a file as the viewer does.
TEST(Utf8Check, AgreesWithTheWholeTextVerdict) {
  const std::vector<std::string> texts = {"",
                                          "ascii only",
                                          "àvia",
                                          "a\xC3",
                                          "\xC3\xA0\xC3",
                                          "\x80",
                                          "\xC0\xAF",
                                          "\xE0\x80\xAF",
                                          "\xED\xA0\x80",
                                          "\xF4\x90\x80\x80",
                                          "\xF0\x9F\x98\x80",
                                          "\xF8\x88\x80\x80\x80",
                                          "long ascii run before it: àvia",
                                          "àvia then \xFF",
                                          "m\x82s"};
  for (const std::string& text : texts) {
    const bool whole = looks_like_utf8(text);
    for (std::size_t cut = 0; cut <= text.size(); ++cut)
      EXPECT_EQ(check_in_pieces(text, {cut}), whole) << text << " cut at " << cut;
  }
}

TEST(Utf8Check, AgreesOnRandomBytesInRandomPieces) {
  std::mt19937 random(7);
  const std::string alphabet = "ab\n\xC3\xA0\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xFF\xED";
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const int length = static_cast<int>(random() % 40);
    for (int i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
    std::vector<std::size_t> cuts;
    for (std::size_t at = 0; at < text.size(); at += 1 + random() % 5) cuts.push_back(at);
    ASSERT_EQ(check_in_pieces(text, cuts), looks_like_utf8(text)) << text;
  }
}

// Texts of Catalan letters (two bytes each) and ASCII, long enough for the
// checks and the conversion that take eight bytes at a time, with now and
// then a byte that breaks them: an overlong lead, a stray continuation, a
// pair cut short, a longer sequence, a code page 437 letter.
std::string random_accented_text(std::mt19937& random) {
  static const std::vector<std::string> parts = {"a",        "ll",       "ment ",      "\xC3\xA0",
                                                 "\xC3\xA9", "\xC3\xA7", "l\xC2\xB7l", "\xC3\xAF",
                                                 "\xC3\xBC", "\xC2\xAB", "\xDF\xBF"};
  static const std::vector<std::string> faults = {
      "\xC0\xA0", "\xC1\x81",         "\xA0",     "\xC3", "\xE2\x82\xAC",
      "\x82",     "\xF0\x9F\x98\x80", "\xE2\x82", "\xFF"};
  std::string text;
  const int length = static_cast<int>(random() % 60);
  for (int i = 0; i < length; ++i) text += parts[random() % parts.size()];
  if (random() % 3 == 0)
    text.insert(random() % (text.size() + 1), faults[random() % faults.size()]);
  return text;
}

TEST(Utf8Check, AgreesOnLongAccentedTextsInRandomPieces) {
  std::mt19937 random(11);
  for (int round = 0; round < 3000; ++round) {
    const std::string text = random_accented_text(random);
    std::vector<std::size_t> cuts;
    for (std::size_t at = 0; at < text.size(); at += 1 + random() % 23) cuts.push_back(at);
    ASSERT_EQ(check_in_pieces(text, cuts), looks_like_utf8(text)) << text;
    ASSERT_EQ(check_in_pieces(text, {}), looks_like_utf8(text)) << text;
  }
}

// The conversion, character by character as decode_utf8 reads them.
std::string converted_one_by_one(std::string_view utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t cp;
    const std::size_t length = decode_utf8(utf8, i, cp);
    out += length == 0 ? '?' : static_cast<char>(unicode_to_cp437(cp));
    i += length == 0 ? 1 : length;
  }
  return out;
}

TEST(Utf8ToCp437, EqualsTheConversionOfEachCharacter) {
  std::mt19937 random(5);
  std::string reused = "left over from before";
  for (int round = 0; round < 3000; ++round) {
    const std::string text = random_accented_text(random);
    utf8_to_cp437(text, reused);
    ASSERT_EQ(reused, converted_one_by_one(text)) << text;
  }
  // Every pair of bytes from C0 00 to DF FF, between ASCII letters.
  for (int lead = 0xC0; lead <= 0xDF; ++lead)
    for (int next = 0; next < 256; ++next) {
      const std::string text =
          std::string("abcdefgh") + static_cast<char>(lead) + static_cast<char>(next) + "ijklmnop";
      ASSERT_EQ(utf8_to_cp437(text), converted_one_by_one(text)) << lead << ' ' << next;
    }
}

}  // namespace
}  // namespace zv
