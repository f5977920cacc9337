// `zorvalen analyse --format svg` with the markup characters of XML as
// words of the tree and in the sentence that titles the picture: the real
// program's picture is well-formed XML (xmllint), its title reads back as
// the sentence, and each character stands in the cells as the reference or
// the character that the picture has always held.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/program_process.h"
#include "support/temp_folder.h"

namespace zv {
namespace {

using testing::process_outcome;
using testing::process_setup;
using testing::run_process;

struct markup_case {
  std::string word;
  std::string written;  // in a text element and in the title
};

const std::vector<markup_case> markup = {
    {"&", "&amp;"}, {"<", "&lt;"}, {">", "&gt;"}, {"\"", "\""}, {"'", "'"}};

// Each markup character is a noun of the lexicon.
const char* const lexicon_text =
    "art(\"el\")\r\nsust(\"&\")\r\nsust(\"<\")\r\nsust(\">\")\r\nsust(\"\\\"\")\r\n"
    "sust(\"'\")\r\nverb(\"dorm\")\r\n";

struct picture_check {
  bool well_formed = false;
  std::string title;  // as an XML reader reads it
};

std::string file_text(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

picture_check checked(const std::string& svg) {
  std::ofstream("picture.svg", std::ios::binary) << svg;
  picture_check c;
  c.well_formed = std::system("xmllint --noout picture.svg 2>xmllint.err") == 0;
  if (std::system("xmllint --xpath 'string(//*[local-name()=\"title\"])' picture.svg "
                  ">title.txt 2>>xmllint.err") == 0)
    c.title = file_text("title.txt");
  if (!c.title.empty() && c.title.back() == '\n') c.title.pop_back();  // xmllint's own
  return c;
}

process_outcome svg_of(const std::string& sentence) {
  return run_process({{"analyse", "--lexicon", "markup.len", "--format", "svg", sentence}});
}

TEST(SvgMarkup, EveryMarkupCharacterAsAWordOfTheTree) {
  testing::temp_folder folder;
  folder.write("markup.len", lexicon_text);
  for (const markup_case& m : markup) {
    const std::string sentence = "el " + m.word + " dorm";
    const process_outcome r = svg_of(sentence);
    ASSERT_TRUE(r.exited) << m.word;
    ASSERT_EQ(r.status, 0) << m.word << ": " << r.err;
    const picture_check c = checked(r.out);
    EXPECT_TRUE(c.well_formed) << m.word << ": " << folder.read("xmllint.err") << r.out;
    EXPECT_EQ(c.title, sentence) << m.word;
    EXPECT_NE(r.out.find("<title>el " + m.written + " dorm</title>\n"), std::string::npos)
        << m.word;
    // The word's cell on the root label's row and on its leaf.
    std::size_t cells = 0;
    const std::string cell = "textLength=\"9\">" + m.written + "</text>\n";
    for (std::size_t at = r.out.find(cell); at != std::string::npos; at = r.out.find(cell, at + 1))
      ++cells;
    EXPECT_GE(cells, 2u) << m.word << "\n" << r.out;
  }
}

TEST(SvgMarkup, EveryMarkupCharacterInTheTitleOfASentenceNotRecognised) {
  testing::temp_folder folder;
  folder.write("markup.len", lexicon_text);
  std::string sentence = "x", written = "x";
  for (const markup_case& m : markup) {
    sentence += " y" + m.word + "z";
    written += " y" + m.written + "z";
  }
  const process_outcome r = svg_of(sentence);
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.status, 1) << r.err;  // not recognised
  const picture_check c = checked(r.out);
  EXPECT_TRUE(c.well_formed) << folder.read("xmllint.err") << r.out;
  EXPECT_EQ(c.title, sentence);
  EXPECT_NE(r.out.find("<title>" + written + "</title>\n"), std::string::npos) << r.out;
  // The message's own "<<" and ">>" in the cells.
  EXPECT_NE(r.out.find("textLength=\"9\">&lt;</text>\n"), std::string::npos);
  EXPECT_NE(r.out.find("textLength=\"9\">&gt;</text>\n"), std::string::npos);
}

}  // namespace
}  // namespace zv
