// What the page at "/" is given of a text: its sentences, what was folded
// and left out, each word's label in each drawn reading, the words that a
// reading's drawing leaves out, the requests it refuses, the file names.
#include "server/page_analysis.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/builtin_grammars.h"
#include "base/utf8_check.h"
#include "server/page_routes.h"
#include "support/analysis_fixtures.h"

namespace zv {
namespace {

using zv::testing::make_lexicon;

// The lexicon is built on the first call and then shared by the tests through the same reference,
// so a word added or given another class here changes readings, labels and classes across the
// file. The order within "sust verb" counts: the classes of "compra" are expected in that order.
// "xyzzy" must stay out, as two tests need a word that is not known.
const lexicon& small_lexicon() {
  static const lexicon lex = make_lexicon({{"el", "art"},
                                           {"la", "art"},
                                           {"una", "art"},
                                           {"gat", "sust"},
                                           {"noia", "sust"},
                                           {"poma", "sust"},
                                           {"pa", "sust"},
                                           {"compra", "sust verb"},
                                           {"menja", "verb"},
                                           {"dorm", "verb"}});
  return lex;
}

// Fills the request by hand, so nothing here goes through the parsing of a query. A refusal is
// recorded as a failure with its text, but the test goes on with an empty page_analysis; callers
// therefore assert the size of a list before they index it. Sentences are counted from 1.
page_analysis analysed(const std::string& text, std::size_t sentence = 1) {
  page_request r;
  r.text = text;
  r.sentence = sentence;
  std::string error;
  const auto a = analyse_for_page(small_lexicon(), r, error);
  EXPECT_TRUE(a) << error;
  return a ? *a : page_analysis{};
}

// A word without a label becomes "-" instead of being skipped, so that the entry at position i
// still belongs to word i.
std::vector<std::string> labels_of(const page_reading& r) {
  std::vector<std::string> out;
  for (const auto& l : r.labels) out.push_back(l.value_or("-"));
  return out;
}

// Only words that folding changed are listed: "El" became "el", while "gat" and "dorm" were
// already as they are taken, hence one entry and not three. The full stop goes to left_out, and
// the text as written survives in original.
TEST(PageAnalysis, RunningTextIsFoldedAndItsMarksLeftOutAndSaidSo) {
  const page_analysis a = analysed("El gat dorm.");
  EXPECT_TRUE(a.recognised);
  EXPECT_EQ(a.sentence, "el gat dorm");
  EXPECT_EQ(a.original, "El gat dorm.");
  ASSERT_EQ(a.folded.size(), 1u);
  EXPECT_EQ(a.folded[0].written, "El");
  EXPECT_EQ(a.folded[0].taken, "el");
  EXPECT_EQ(a.left_out, std::vector<std::string>{"."});
}

// "compra" is first a noun in the lexicon; its tree hangs it under VERB.
TEST(PageAnalysis, EachWordCarriesItsLeafsLabelAndAllItsClasses) {
  const page_analysis a = analysed("el gat compra pa");
  ASSERT_FALSE(a.readings.empty());
  EXPECT_EQ(labels_of(a.readings[0]), (std::vector<std::string>{"MODIF", "NUCL", "VERB", "SUBS"}));
  // The label is what the word is in this one reading, the classes are what the lexicon allows it:
  // "compra" is VERB in the tree and still lists both, under their Catalan names.
  EXPECT_EQ(a.words[2].classes, (std::vector<std::string>{"substantiu", "verb"}));
  EXPECT_EQ(a.readings[0].brackets,
            "[S [SN [MODIF el] [NUCL gat]] [SV [VERB compra] [COMPL [SUBS pa]]]]");
}

// The second reading's subject has a shape that the drawing does not show.
TEST(PageAnalysis, AReadingWhoseDrawingLeavesWordsOutNamesThem) {
  const page_analysis a = analysed("la noia menja una poma");
  // The size is asserted and not merely expected, because the lines below index the second
  // reading.
  ASSERT_EQ(a.readings.size(), 2u);
  EXPECT_TRUE(a.readings[0].not_shown.empty());
  EXPECT_EQ(a.readings[1].not_shown, (std::vector<std::string>{"la", "noia"}));
  // Five words give five entries: the two that are not drawn hold their places as "-", and "menja"
  // stays third.
  EXPECT_EQ(labels_of(a.readings[1]),
            (std::vector<std::string>{"-", "-", "VERB", "MODIF", "SUBS"}));
  // Each tree is titled with the sentence and described by its reading.
  EXPECT_NE(a.readings[1].svg.find("<title id=\"arbre-2-t\">la noia menja una poma</title>"),
            std::string::npos);
  // Numbers shown to the reader start at 1, so readings[1] is "Lectura 2" and its title has the id
  // arbre-2-t. The brackets go straight from S to SV, since the subject is missing from this
  // drawing.
  EXPECT_NE(a.readings[1].svg.find("Lectura 2: [S [SV"), std::string::npos);
}

// A sentence that cannot be read is not an error: analyse_for_page still returns a result, or
// analysed() would fail here. The page needs the words to show which one is unknown, and that one
// has no classes.
TEST(PageAnalysis, ASentenceNotRecognisedHasItsWordsAndNoReading) {
  const page_analysis a = analysed("el gat xyzzy");
  EXPECT_FALSE(a.recognised);
  EXPECT_TRUE(a.readings.empty());
  ASSERT_EQ(a.words.size(), 3u);
  EXPECT_TRUE(a.words[2].classes.empty());
}

// The list holds the sentences as they are taken, folded and without their full stops, whichever
// of them is analysed.
TEST(PageAnalysis, OneSentenceOfATextIsAnalysedAndTheOthersListed) {
  const std::string text = "El gat dorm. La noia menja una poma.";
  EXPECT_EQ(analysed(text).sentences,
            (std::vector<std::string>{"el gat dorm", "la noia menja una poma"}));
  EXPECT_EQ(analysed(text, 2).sentence, "la noia menja una poma");
  // The index is that of the sentence really used, counted from 1, and not an echo of the request:
  // asking for 9 of 2 reports 2.
  EXPECT_EQ(analysed(text, 2).index, 2u);
  EXPECT_EQ(analysed(text, 9).index, 2u);  // past the last: the last
}

// A refusal travels in two steps: the parser leaves its message in the request's error, and
// analyse_for_page must then return nothing and hand on that same message. Both are checked for
// each case, so a request that failed to parse cannot be analysed by a caller that forgot to look.
TEST(PageAnalysis, BadRequestsAreRefusedInCatalan) {
  using query = std::multimap<std::string, std::string>;
  // The fields are a multimap because a query may name a parameter twice, and the case with two
  // "frase" could not be written with a map. The 20,000 letters are over 16 KB, which is 16,384
  // bytes, and the byte FF occurs nowhere in valid UTF-8.
  const struct {
    query fields;
    std::string error;
  } cases[] = {
      {{}, "falta el paràmetre frase"},
      {{{"frase", "  \n"}}, "el text és buit"},
      {{{"frase", "el gat"}, {"tema", "blau"}}, "tema ha de ser fosc o clar"},
      {{{"frase", "el gat"}, {"n", "0"}}, "n ha de ser un nombre des d'1"},
      {{{"frase", "el"}, {"frase", "gat"}}, "el paràmetre frase hi és més d'un cop"},
      {{{"frase", "el gat"}, {"format", "svg"}}, "paràmetre desconegut"},
      {{{"frase", "el \xff gat"}}, "el text no és UTF-8 vàlid"},
      {{{"frase", std::string(20000, 'a')}}, "el text passa de 16 KB"},
      {{{"frase", "el gat"}, {"gramatica", "escola"}},
       "gramàtica desconeguda: escola (n'hi ha: basica, catala)"},
      {{{"frase", "el gat"}, {"gramatica", "../data/grammars/catala.gram"}},
       "gramàtica desconeguda: ../data/grammars/catala.gram (n'hi ha: basica, catala)"},
  };
  for (const auto& c : cases) {
    const page_request r = page_request_of_query(c.fields);
    EXPECT_EQ(r.error, c.error);
    std::string error;
    EXPECT_FALSE(analyse_for_page(small_lexicon(), r, error));
    EXPECT_EQ(error, c.error);
  }
  EXPECT_EQ(page_request_of_json("[1]").error, "el cos ha de ser un objecte JSON");
  // A value of the wrong JSON type is refused by name, not turned into text; the number 2 in the
  // next line is taken as the sentence to analyse.
  EXPECT_EQ(page_request_of_json(R"({"frase": true})").error, "frase ha de ser un text");
  EXPECT_EQ(page_request_of_json(R"({"frase": "el gat", "n": 2})").sentence, 2u);
  std::string error;
  page_request marks;
  // This request carries no error and its text is not empty, so the refusal has to come from the
  // analysis itself, once the marks are left out and no word remains.
  marks.text = ". , ;";
  EXPECT_FALSE(analyse_for_page(small_lexicon(), marks, error));
  EXPECT_EQ(error, "el text no té cap paraula");
}

// Unlike analysed(), this goes through page_request_of_query, so that a test can name a grammar as
// a client would. An error from the parsing shows up as the failure's text.
page_analysis analysed_with(const std::multimap<std::string, std::string>& query) {
  std::string error;
  const auto a = analyse_for_page(small_lexicon(), page_request_of_query(query), error);
  EXPECT_TRUE(a) << error;
  return a ? *a : page_analysis{};
}

// With the everyday grammar, the words take its labels and every reading is
// drawn whole by the general layout, in the page's palette.
TEST(PageAnalysis, AChosenGrammarGivesItsReadingsLabelsAndTrees) {
  const page_analysis a = analysed_with({{"frase", "El gat compra pa."}, {"gramatica", "catala"}});
  ASSERT_TRUE(a.recognised);
  ASSERT_FALSE(a.readings.empty());
  // The same words under the default grammar are MODIF, NUCL, VERB and SUBS: the labels depend on
  // the grammar, while the classes checked below do not.
  EXPECT_EQ(labels_of(a.readings[0]), (std::vector<std::string>{"Det", "N", "V", "N"}));
  EXPECT_EQ(a.readings[0].brackets, "[O [SN [Det el] [N gat]] [SV [V compra] [SN [N pa]]]]");
  EXPECT_EQ(a.words[2].classes, (std::vector<std::string>{"substantiu", "verb"}));
  for (std::size_t k = 0; k < a.readings.size(); ++k) {
    const page_reading& r = a.readings[k];
    const std::string n = std::to_string(k + 1);
    EXPECT_TRUE(r.not_shown.empty());
    EXPECT_NE(r.svg.find("<title id=\"arbre-" + n + "-t\">el gat compra pa</title>"),
              std::string::npos);
    EXPECT_NE(r.svg.find("Lectura " + n + ": " + r.brackets), std::string::npos);
    // The root's label, its phrases' labels in their colours (SN: 0x4F).
    EXPECT_NE(r.svg.find("class=\"b4\""), std::string::npos);
  }
  // The default grammar's answer is the same named, named empty, or not named.
  const std::string plain = page_analysis_json(analysed_with({{"frase", "el gat compra pa"}}));
  // The whole JSON is compared, so a field that betrayed how the default grammar was chosen would
  // fail here.
  EXPECT_EQ(page_analysis_json(analysed_with({{"frase", "el gat compra pa"}, {"gramatica", ""}})),
            plain);
  EXPECT_EQ(
      page_analysis_json(analysed_with({{"frase", "el gat compra pa"}, {"gramatica", "basica"}})),
      plain);
  EXPECT_NE(page_analysis_json(a), plain);
  // A sentence the grammar does not take has its words and no reading.
  const page_analysis not_taken = analysed_with({{"frase", "gat el"}, {"gramatica", "catala"}});
  // Both words are in the lexicon; it is their order that the grammar does not accept.
  EXPECT_FALSE(not_taken.recognised);
  EXPECT_TRUE(not_taken.readings.empty());
  EXPECT_EQ(not_taken.words.size(), 2u);
}

// The result's links (other sentences, other readings, the SVG) keep the
// grammar; the page without scripts shows it chosen in its menu.
TEST(PageRoutes, TheResultsAddressesKeepTheGrammarAndTheMenuShowsIt) {
  using query = std::multimap<std::string, std::string>;
  const query with = {
      {"frase", "El gat dorm. La noia menja una poma."}, {"n", "2"}, {"gramatica", "catala"}};
  const http_response html = page_html_answer(small_lexicon(), with);
  ASSERT_EQ(html.status, 200);
  // The needle runs up to the closing quote, which ties the grammar to the end of this very link.
  // Inside HTML the separators are written &amp;.
  EXPECT_NE(html.body.find("&amp;n=2&amp;lectura=1&amp;gramatica=catala\" download="),
            std::string::npos);
  EXPECT_NE(html.body.find("&amp;lectura=1&amp;gramatica=catala\">1: el gat dorm</a>"),
            std::string::npos);
  const http_response page = analysis_page_answer(small_lexicon(), with);
  EXPECT_NE(page.body.find("<option value=\"catala\" selected>"), std::string::npos);
  // The default must lose its mark when another grammar is chosen, or the menu would have two
  // options selected; data-defecte goes on naming it all the same.
  EXPECT_EQ(page.body.find("<option value=\"basica\" selected>"), std::string::npos);
  EXPECT_NE(page.body.find("data-defecte=\"basica\""), std::string::npos);
  const http_response plain = analysis_page_answer(small_lexicon(), {{"frase", "el gat dorm"}});
  EXPECT_NE(plain.body.find("<option value=\"basica\" selected>"), std::string::npos);
  // With the default grammar no address mentions one, so these links stay as short as the request
  // was.
  EXPECT_EQ(plain.body.find("gramatica="), std::string::npos);
  // An unknown grammar: the page says so, in Catalan, with 400.
  const http_response unknown =
      analysis_page_answer(small_lexicon(), {{"frase", "el gat dorm"}, {"gramatica", "x<y"}});
  EXPECT_EQ(unknown.status, 400);
  // The unknown name comes from the request and is put into the page, so its "<" must arrive as
  // &lt; and not open a tag.
  EXPECT_NE(unknown.body.find("role=\"alert\">gramàtica desconeguda: x&lt;y (n'hi ha: basica, "
                              "catala)</p>"),
            std::string::npos);
  EXPECT_EQ(page_json_answer(small_lexicon(), R"({"frase": "el gat", "gramatica": "cap"})").status,
            400);
  // Comparing with false turns the test round: the title has to be found. No reading was asked
  // for, so the tree is the first, arbre-1.
  EXPECT_EQ(page_svg_answer(small_lexicon(), {{"frase", "el gat dorm"}, {"gramatica", "catala"}})
                    .body.find("<title id=\"arbre-1-t\">el gat dorm</title>") == std::string::npos,
            false);
}

// /api/pagina/tex: the reading's tree for qtree or forest, named after the
// sentence, with the grammar asked; the result links to both.
TEST(PageRoutes, TheLatexDownloadsGiveTheReadingsTreeInEitherNotation) {
  using query = std::multimap<std::string, std::string>;
  // In the third case "la noia" is missing from the LaTeX just as from the drawing of that
  // reading. Status 400 is for a request that is wrong in itself, such as a notation missing or
  // unknown; 422 is for a good request whose sentence has no reading.
  const struct {
    query fields;
    int status;
    std::string body;
  } cases[] = {
      {{{"frase", "El gat dorm."}, {"notacio", "qtree"}},
       200,
       "\\Tree [.S [.SN [.MODIF el ] [.NUCL gat ] ] [.SV [.VERB dorm ] ] ]\n"},
      {{{"frase", "el gat dorm"}, {"notacio", "forest"}, {"gramatica", "catala"}},
       200,
       "\\begin{forest}\n[O [SN [Det [el]] [N [gat]]] [SV [V [dorm]]]]\n\\end{forest}\n"},
      {{{"frase", "la noia menja una poma"}, {"notacio", "qtree"}, {"lectura", "2"}},
       200,
       "\\Tree [.S [.SV [.VERB menja ] [.COMPL [.MODIF una ] [.SUBS poma ] ] ] ]\n"},
      {{{"frase", "el gat dorm"}}, 400, ""},
      {{{"frase", "el gat dorm"}, {"notacio", "tikz"}}, 400, ""},
      {{{"frase", "el gat dorm"}, {"notacio", "qtree"}, {"gramatica", "cap"}}, 400, ""},
      {{{"frase", "el gat xyzzy"}, {"notacio", "qtree"}}, 422, ""},
  };
  for (const auto& c : cases) {
    const http_response r = page_tex_answer(small_lexicon(), c.fields);
    EXPECT_EQ(r.status, c.status) << r.body;
    // The empty bodies in the table are not expectations: a refused request has its status checked
    // and nothing more.
    if (c.status != 200) continue;
    EXPECT_EQ(r.body, c.body);
    EXPECT_EQ(r.content_type, "text/x-tex; charset=utf-8");
  }
  const http_response named =
      page_tex_answer(small_lexicon(), {{"frase", "el gat dorm"}, {"notacio", "forest"}});
  ASSERT_EQ(named.headers.size(), 1u);
  // The name is sent in the header's extended form, which states its encoding, so that accented
  // letters can be carried. It joins the sentence's file name and the notation.
  EXPECT_NE(named.headers[0].second.find("UTF-8''el-gat-dorm-forest.tex"), std::string::npos);
  const http_response html =
      page_html_answer(small_lexicon(), {{"frase", "el gat dorm"}, {"gramatica", "catala"}});
  // The sentence is written twice in two ways: percent-encoded in the address, with dashes in the
  // suggested file name.
  EXPECT_NE(
      html.body.find("href=\"/api/pagina/tex?frase=el%20gat%20dorm&amp;lectura=1&amp;"
                     "gramatica=catala&amp;notacio=qtree\" download=\"el-gat-dorm-qtree.tex\""),
      std::string::npos);
  EXPECT_NE(html.body.find("notacio=forest\" download=\"el-gat-dorm-forest.tex\""),
            std::string::npos);
}

// A run of spaces and marks becomes one dash, with none at either end, and capitals are folded:
// "L'avi menja pa." gives "l-avi-menja-pa". Accented letters are kept. When nothing is left, as
// with "  , ", the name is "arbre", so it is never empty.
TEST(PageAnalysis, FileNamesComeFromTheSentence) {
  const struct {
    std::string sentence, name;
  } cases[] = {
      {"el gat dorm", "el-gat-dorm"},
      {"L'avi menja pa.", "l-avi-menja-pa"},
      {"  , ", "arbre"},
      {"la àvia", "la-àvia"},
      {"a/b\\c\"d", "a-b-c-d"},
  };
  for (const auto& c : cases) EXPECT_EQ(page_file_name(c.sentence), c.name) << c.sentence;
  // A long one is cut at 60 letters, never inside a letter's bytes.
  std::string long_one;
  // Forty times two letters make 80, beyond the cut, and each takes two bytes, so a cut counted in
  // bytes could split one.
  for (int i = 0; i < 40; ++i) long_one += "àé ";
  const std::string name = page_file_name(long_one);
  utf8_check check;
  check.feed(name);
  // A letter cut in half at the very end could pass for one still to be completed; the newline is
  // not a continuation byte and settles it.
  check.feed("\n");
  EXPECT_TRUE(check.still_valid()) << name;
  // 60 letters of two bytes are 120 bytes, and words of two letters need at most 30 dashes among
  // them: 150 in all.
  EXPECT_LE(name.size(), 60u * 2 + 30u);
  // Cut after a dash, it does not end with one.
  std::string after_dash = "a";
  // The text becomes a-à-à and so on, with letters at odd places and dashes at even ones, so the
  // 60th character is a dash.
  for (int i = 0; i < 70; ++i) after_dash += " à";
  EXPECT_NE(page_file_name(after_dash).back(), '-') << page_file_name(after_dash);
}

// The em sizes are the viewBox divided by 15: 27 / 15 = 1.8 and 36 / 15 = 2.4. Both sides need the
// same divisor, or the drawing would not fit its frame.
TEST(PageSvg, TheTitleIsEscapedAndTheSizeIsInEmWhenAsked) {
  grid_canvas g(2, 3);
  // The first hex digit of the attribute picks the fill: 0x21 gives colour 2, which is class b2 in
  // the light rules below.
  g.at(0, 0) = cell{'A', 0x21};
  const std::string em = page_svg(g, page_theme::dark, {"x", "a<b & c", "d\"e", true});
  EXPECT_NE(em.find("width=\"1.8em\" height=\"2.4em\" viewBox=\"0 0 27 36\""), std::string::npos)
      << em;
  EXPECT_NE(em.find("<title id=\"x-t\">a&lt;b &amp; c</title>"), std::string::npos) << em;
  EXPECT_NE(em.find("fill=\"#00b800\""), std::string::npos) << em;  // the leaves' lighter green
  const std::string light = page_svg(g, page_theme::light, {"x", "t", "d", false});
  EXPECT_NE(light.find("width=\"27\" height=\"36\""), std::string::npos) << light;
  EXPECT_NE(light.find("fill=\"#c8f0c8\""), std::string::npos) << light;
  // The style rule and the light drawing must give the same colour for b2, since they are two ways
  // to show one palette.
  EXPECT_NE(light_theme_rules(".clar").find(".clar .b2{fill:#c8f0c8}"), std::string::npos);
}

}  // namespace
}  // namespace zv
