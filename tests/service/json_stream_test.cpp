// The streaming JSON writer gives the bytes that nlohmann's dump gave for
// the same values: string escaping on a table of awkward inputs (every
// code page 437 byte, control characters, invalid UTF-8) and on random
// bytes, trees against json_of_tree, and whole printed sentences against
// nlohmann's own dump of what they parse to.
#include "service/json_stream.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "analysis/running_text.h"
#include "service/cli_lexicon.h"
#include "service/sentence_printer.h"
#include "service/tree_output.h"

namespace zv {
namespace {

using ojson = nlohmann::ordered_json;

// An indent of -1 gives one line without spaces, false leaves non-ASCII characters unescaped, and
// replace puts U+FFFD for invalid UTF-8 where the default handler would throw.
std::string nlohmann_dump(const ojson& j) {
  return j.dump(-1, ' ', false, ojson::error_handler_t::replace);
}

std::string streamed(std::string_view s) {
  std::string out;
  append_json_string(out, s);
  return out;
}

std::string all_bytes() {
  std::string s;
  // The counter is an int because an 8-bit one would never reach 256 and the loop would not end.
  for (int b = 0; b < 256; ++b) s += static_cast<char>(b);
  return s;
}

TEST(JsonStream, StringsEscapeAsNlohmannDoes) {
  // Valid neighbours of the invalid forms are here too: ED 9F BF is the last character before the
  // surrogates and F4 8F BF BF is U+10FFFF. "a\xbf" is split from "b" because a hex escape takes
  // in every hex digit after it, and b is one.
  std::vector<std::string> cases = {
      "", "avi", "\"", "\\", "\\\"", "a\"b\\c", "\b\f\n\r\t", std::string("\0", 1), "\x1f\x7f",
      "\x01\x02\x1b\x1e", "d\xc3\xa9u", "\xe2\x94\x80\xe2\x94\x82",
      // invalid UTF-8: lone continuations, cut sequences, overlong forms,
      // surrogates, past U+10FFFF, bytes that never start one
      "\x80",
      "a\xbf"
      "b",
      "\xc3", "x\xc3", "\xc3(", "\xe2\x94", "\xe2\x94x", "\xc0\x80", "\xc1\xbf", "\xe0\x80\x80",
      "\xe0\x9f\xbf", "\xed\xa0\x80", "\xed\x9f\xbf", "\xf0\x8f\xbf\xbf", "\xf0\x90\x80\x80",
      "\xf4\x8f\xbf\xbf", "\xf4\x90\x80\x80", "\xf5\x80\x80\x80", "\xff", "\xfe",
      "ok\xff\"\n\xc3\xa9\x80\x80z", all_bytes()};
  for (int b = 0; b < 256; ++b) cases.push_back(std::string(1, static_cast<char>(b)));
  for (const std::string& s : cases)
    EXPECT_EQ(streamed(s), nlohmann_dump(ojson(s))) << testing::PrintToString(s);
}

TEST(JsonStream, EveryCodePageByteAsTheJsonTextOfWordsAndSentences) {
  for (int b = 0; b < 256; ++b) {
    const std::string word(1, static_cast<char>(b));
    const std::string text = json_text(word);
    EXPECT_EQ(streamed(text), nlohmann_dump(ojson(text))) << b;
    // The byte stands before and after "avi", so it is tried next to letters and next to spaces on
    // either side.
    const std::string sentence = json_text("el " + word + "avi" + word + " agafa");
    EXPECT_EQ(streamed(sentence), nlohmann_dump(ojson(sentence))) << b;
  }
  const std::string every = json_text(all_bytes());
  EXPECT_EQ(streamed(every), nlohmann_dump(ojson(every)));
}

TEST(JsonStream, RandomBytesEscapeAsNlohmannDoes) {
  // Bytes drawn mostly from the ones where escaping and decoding decide.
  const std::string alphabet = std::string("a\"\\\n\x01\x1f\x7f", 7) + std::string(1, '\0') +
                               "\x80\xbf\xc2\xc3\xdf\xe0\xed\xef\xf0\xf4\xf5\xff\xa0\x9f\x90\x8f";
  // The seed is fixed, so each run draws the same strings and a failure can be repeated.
  std::mt19937 random(21);
  for (int n = 0; n < 5000; ++n) {
    std::string s;
    // Lengths run from 0 to 9 over an alphabet of 24 bytes, so sequences form and break by chance:
    // C3 then BF is one letter, while C3 then a quote is a cut sequence followed by a quote that
    // still needs its escape.
    const auto length = random() % 10;
    for (unsigned k = 0; k < length; ++k) s += alphabet[random() % alphabet.size()];
    ASSERT_EQ(streamed(s), nlohmann_dump(ojson(s))) << testing::PrintToString(s);
  }
}

TEST(JsonStream, ValuesObjectsAndArraysAsNlohmannDumpsThem) {
  std::string out;
  json_stream j(out);
  j.begin_object();
  j.key("a").number(0);
  j.key("b").number(-17);
  // This value is past what a double holds exactly, so its digits come out right only if it is
  // written as an integer.
  j.key("c").number(INT64_MAX);
  j.key("d").begin_array().end_array();
  j.key("e").begin_object().end_object();
  j.key("f").begin_array().boolean(true).boolean(false).null().string("x\n").number(3);
  // Two arrays are opened and three closed: the last end closes the array of "f", which so
  // finishes with [[]], and the next call can again be a key of the outer object.
  j.begin_array().begin_array().end_array().end_array().end_array();
  j.key("key \"quoted\"").null();
  j.end_object();
  const ojson expected = {{"a", 0},
                          {"b", -17},
                          {"c", INT64_MAX},
                          {"d", ojson::array()},
                          {"e", ojson::object()},
                          {"f", {true, false, nullptr, "x\n", 3, ojson::array({ojson::array()})}},
                          {"key \"quoted\"", nullptr}};
  EXPECT_EQ(out, nlohmann_dump(expected));
}

drawn_node leaf(std::string label, std::string word, int row) {
  drawn_node n;
  n.label = std::move(label);
  n.word = std::move(word);
  n.leaf = true;
  n.row = row;
  n.column = row * 3;
  // The cast keeps the low eight bits, so row 300 gives 44.
  n.attribute = static_cast<uint8_t>(row);
  return n;
}

TEST(JsonStream, TreesAsJsonOfTree) {
  // A deep chain, each node with a leaf beside it, labels and words
  // running through every code page byte.
  drawn_node root;
  // json_of_tree gives a label without its outer spaces, so the stream has to drop them too.
  root.label = " el meu avi ";
  root.attribute = 0x4E;
  drawn_node* at = &root;
  // 300 levels go past 256, so each byte value comes up as the first character of a label. The
  // leaf words cover them all as well: 11 is odd, so depth * 11 modulo 256 repeats only after 256
  // steps.
  for (int depth = 1; depth <= 300; ++depth) {
    drawn_node next;
    next.label = std::string(1, static_cast<char>(depth % 256)) + "SN";
    next.attribute = static_cast<uint8_t>(depth * 7);
    next.row = depth * 4;
    // Negative columns put the minus sign to the test.
    next.column = -depth;
    at->children.push_back(
        leaf("N\"\\", std::string(1, static_cast<char>((depth * 11) % 256)), depth));
    at->children.push_back(std::move(next));
    // Taken after both push_backs, since a vector that grows moves its elements and would leave an
    // earlier pointer dangling. The next round adds to the children of the new node and not to
    // this vector, so the pointer stays good.
    at = &at->children.back();
  }
  *at = leaf(all_bytes(), all_bytes(), 1);
  std::string out;
  json_stream j(out);
  write_json_tree(j, root);
  EXPECT_EQ(out, nlohmann_dump(json_of_tree(root)));
}

// The printer's JSON lines, each as nlohmann dumps what it parses to: the
// writer keeps nlohmann's bytes, while the format's tests keep the values.
class printed_json : public testing::Test {
 protected:
  static const lexicon& shipped() {
    static const lexicon lex = [] {
      lexicon l;
      EXPECT_TRUE(load_lexicon_file(l, std::string(ZV_SOURCE_DIR) + "/data/analisis.len").ok());
      return l;
    }();
    return lex;
  }

  static std::string printed(const print_options& o, const sentence_job& job) {
    class collected final : public output_sink {
     public:
      void write(std::string_view bytes) override { text.append(bytes); }
      std::string text;
    } out;
    work_watch watch(command_line_bounds);
    sentence_printer(shipped(), o).print(job, 1, out, watch, [](const bound_note&) {});
    return out.text;
  }

  static void expect_nlohmann_bytes(const std::string& line) {
    ASSERT_FALSE(line.empty());
    ASSERT_EQ(line.back(), '\n');
    const std::string body = line.substr(0, line.size() - 1);
    // Parsing forgets spacing and the choice of escapes but the ordered type keeps the order of
    // keys, so the dump differs wherever the printer's spaces, escapes or numbers do. A line that
    // is not JSON makes parse throw, which fails the test.
    EXPECT_EQ(body, nlohmann_dump(ojson::parse(body))) << body;
  }
};

TEST_F(printed_json, SentencesOfEveryKind) {
  const std::vector<std::string> lines = {"el meu avi agafa el seu abric",
                                          "el meu avi",
                                          "xyz \"q\" \\ avi",
                                          "",
                                          "el\x01meu\x7f avi",
                                          std::string("el meu avi agafa ") + "\x82\x87\xa4\xdb\xfe",
                                          std::string(300, 'a'),
                                          "la noia que el meu avi veu agafa el seu abric"};
  // Eight lines under four pairs of options, each with the job's last field false and then true,
  // make 64 printed outputs.
  for (const bool all : {false, true})
    for (const bool screen : {false, true})
      for (const std::string& line : lines) {
        print_options o;
        o.format = output_format::json_lines;
        o.all = all;
        o.readings = all ? 20 : 1;
        o.screen = screen;
        expect_nlohmann_bytes(printed(o, {line, std::nullopt, false}));
        expect_nlohmann_bytes(printed(o, {line, std::nullopt, true}));
      }
}

TEST_F(printed_json, RunningTextAndRandomSentences) {
  print_options o;
  o.format = output_format::json_lines;
  o.all = true;
  o.readings = 5;
  for (text_sentence& t : split_running_text(
           "El meu avi, \"agafa\" el seu abric! L'avi; agafa: el\x9b abric\\.", shipped())) {
    // Braced initialisers are evaluated from left to right, so t.line is read before t is moved
    // from. The move is also why the loop takes t by a reference that is not const.
    sentence_job job{t.line, std::move(t), false};
    expect_nlohmann_bytes(printed(o, job));
  }
  // Among plain words stand a quote, a backslash, a tab and bytes that are not valid UTF-8 alone,
  // so that escapes fall anywhere in a sentence of one to eight words.
  const std::vector<std::string> words = {"el",    "meu", "avi", "agafa", "seu",
                                          "abric", "la",  "que", "veu",   "noia",
                                          "\x82s", "\"",  "\\x", "\t",    "\xff"};
  std::mt19937 random(4);
  for (int n = 0; n < 60; ++n) {
    std::string line;
    const auto count = 1 + random() % 8;
    for (unsigned k = 0; k < count; ++k) line += (k ? " " : "") + words[random() % words.size()];
    o.all = n % 2 == 0;
    o.readings = o.all ? 4 : 1;
    expect_nlohmann_bytes(printed(o, {line, std::nullopt, false}));
  }
}

}  // namespace
}  // namespace zv
