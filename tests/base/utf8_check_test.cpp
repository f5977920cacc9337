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

}  // namespace
}  // namespace zv
