// The reader of the Apertium analyser's stream and the mapping of its tags
// to the ten classes, on hand-made streams and on real analyser output
// (tests/data/apertium, made with lt-proc and apertium-spa-cat).
#include "lexicon/apertium_import.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "grid/cp437.h"

namespace zv {
namespace {

// Reads the whole file in binary, so CP437 bytes and line ends arrive unchanged. A file that
// cannot be opened gives an empty string rather than an error, so a caller has to notice the empty
// result itself.
std::string fixture(const std::string& name) {
  std::ifstream in(std::string(ZV_SOURCE_DIR) + "/tests/data/apertium/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Drains the reader: next() refills the same unit on each turn, and the copy pushed here is what
// survives the following call. An apertium_format_error passes straight through and the units read
// so far are lost, which the rejection test relies on.
std::vector<apertium_unit> units_of(std::string_view stream) {
  std::vector<apertium_unit> units;
  apertium_reader reader(stream);
  apertium_unit unit;
  while (reader.next(unit)) units.push_back(unit);
  return units;
}

// Flattens a unit into one line, so that a failed comparison prints something readable. A unit
// read from "^al/a<pr>+el<det><def><m><sg>$" becomes "al | a<pr>+": surface, then each analysis
// after a bar, with "+" for a joined one. An unknown word gets " *" after its surface.
std::string describe(const apertium_unit& u) {
  std::string s = u.surface + (u.unknown ? " *" : "");
  for (const apertium_analysis& a : u.analyses) {
    s += " | " + a.lemma;
    for (const std::string& t : a.tags) s += "<" + t + ">";
    if (a.joined) s += "+";
  }
  return s;
}

TEST(ApertiumReader, ReadsUnitsEscapesAndTheTextBetweenThem) {
  struct example {
    const char* stream;
    std::vector<std::string> units;
  };
  // The strings carry C++ escaping on top of the stream's own. In the long case, "\\\\^b" reaches
  // the reader as an escaped backslash followed by a "^" that does open a unit, while "\\^" is an
  // escaped caret that opens none.
  const std::vector<example> examples = {
      {"", {}},
      {"no units here\n", {}},
      {"^avi/avi<n><m><sg>$", {"avi | avi<n><m><sg>"}},
      {"^el/el<detnt>/el<det><def><m><sg>$ ^xyzzy/*xyzzy$\n",
       {"el | el<detnt> | el<det><def><m><sg>", "xyzzy *"}},
      // Only the first lemma's tags of a joined analysis are kept.
      {"^al/a<pr>+el<det><def><m><sg>$", {"al | a<pr>+"}},
      {"^dóna-li/donar<vblex><imp><p2><sg>+li<prn><enc><p3><mf><sg>$",
       {"dóna-li | donar<vblex><imp><p2><sg>+"}},
      // Escapes in surfaces, lemmas and between units; [...] blocks are skipped
      // whole, even when they hold a "^".
      {"^\\[/\\[<lpar>$^a/a<pr>$\\\\^b/b<n><f><sg>$ \\<^p/p<n>$\\> \\^[^not a "
       "unit$]^./.<sent>$[][\n]",
       {"[ | [<lpar>", "a | a<pr>", "b | b<n><f><sg>", "p | p<n>", ". | .<sent>"}},
      {"^km\\/h/km\\/h<n>$", {"km/h | km/h<n>"}},
      {"^el qual/el qual<rel><an><m><sg>$", {"el qual | el qual<rel><an><m><sg>"}},
  };
  for (const example& e : examples) {
    std::vector<std::string> got;
    for (const apertium_unit& u : units_of(e.stream)) got.push_back(describe(u));
    EXPECT_EQ(got, e.units) << e.stream;
  }
}

TEST(ApertiumReader, ReadsTheEscapesOfRealAnalyserOutput) {
  // text.txt through apertium-destxt and lt-proc: escaped "/", "$", "[", "]",
  // "\\", "<", ">" between and inside units, and a formatting block at the end.
  std::vector<std::string> surfaces;
  // units_of returns its vector by value, and the units hold their own strings, so the loop does
  // not depend on the temporary fixture text. Were the fixture unreadable, no units would come out
  // and the comparison below would fail.
  for (const apertium_unit& u : units_of(fixture("text.lt-proc.txt")))
    surfaces.push_back(u.surface);
  const std::vector<std::string> expected = {"km", "h", ",", "5",  "i",   "[", "nota", "]",
                                             "a",  "b", "p", "el", "gat", ".", "."};
  EXPECT_EQ(surfaces, expected);
}

TEST(ApertiumReader, RejectsAStreamThatEndsInsideAWordOrNestsOne) {
  // In order: the end comes before the closing "$", inside a tag, inside the surface and right
  // after a backslash; then a second "^" opens within a unit, and a "[" block stands within one.
  for (const char* stream :
       {"^avi/avi<n>", "^avi/avi<n", "^avi", "^avi\\", "^a^b/b<n>$", "^a/a<n>[x]$"}) {
    EXPECT_THROW(units_of(stream), apertium_format_error) << stream;
  }
}

TEST(ApertiumMapping, TagsGiveTheirClass) {
  struct example {
    const char* lemma;
    std::vector<std::string> tags;
    // Empty when the analysis maps to none of the ten classes, as for numerals, interjections and
    // punctuation.
    std::optional<word_class> cls;
  };
  using enum word_class;
  // The first tag alone does not settle the class. With "det" the lemma counts too: "el", "un" and
  // "Un" are articles, while "molt" with the same "det", "ind" tags is an adjective. A later tag
  // can also win, as "rel" does after "prn".
  const std::vector<example> examples = {
      {"avi", {"n", "m", "sg"}, sust},
      {"km", {"n", "acr", "m", "sp"}, sust},
      {"Girona", {"np", "top", "f", "sg"}, propio},
      {"jo", {"prn", "tn", "p1", "mf", "sg"}, pronom},
      {"es", {"prn", "pro", "ref", "p3", "mf", "sp"}, pronom},
      {"qui", {"rel", "nn", "mf", "sp"}, rel},
      {"on", {"rel", "adv"}, rel},
      // A pronoun marked relative is a relative.
      {"que", {"prn", "rel", "mf", "sp"}, rel},
      {"el", {"det", "def", "m", "sg"}, art},
      {"un", {"det", "ind", "m", "sg"}, art},
      {"Un", {"det", "ind", "m", "sg"}, art},
      {"el", {"detnt"}, art},
      {"molt", {"det", "ind", "m", "sg"}, adj},
      {"cada", {"det", "ind", "mf", "sg"}, adj},
      {"aquest", {"det", "dem", "m", "sg"}, adj},
      {"llur", {"det", "pos", "mf", "sg"}, adj},
      {"tants", {"det", "qnt", "m", "pl"}, adj},
      {"tot", {"predet", "m", "sg"}, adj},
      {"bonic", {"adj", "m", "sg"}, adj},
      {"meu", {"adj", "pos", "m", "sg"}, adj},
      {"no", {"adv"}, adv},
      {"quan", {"adv", "itg"}, adv},
      {"i", {"cnjcoo"}, conjunc},
      {"que", {"cnjsub"}, conjunc},
      {"si", {"cnjadv"}, conjunc},
      {"de", {"pr"}, prepos},
      {"agafar", {"vblex", "pri", "p3", "sg"}, verb},
      {"ser", {"vbser", "pri", "p3", "sg"}, verb},
      {"haver", {"vbhaver", "pri", "p3", "sg"}, verb},
      {"poder", {"vbmod", "pri", "p3", "sg"}, verb},
      {"haver", {"vaux", "pri", "p3", "sg"}, verb},
      {"tres", {"num", "mf", "sp"}, std::nullopt},
      {"ai", {"ij"}, std::nullopt},
      {"tan", {"preadv"}, adv},
      {",", {"cm"}, std::nullopt},
      {".", {"sent"}, std::nullopt},
      {"x", {}, std::nullopt},
  };
  for (const example& e : examples) {
    apertium_analysis a{e.lemma, e.tags, false};
    // The last case has no tags at all, so the message must test for that before it takes the
    // first one.
    EXPECT_EQ(class_of_analysis(a), e.cls)
        << e.lemma << "<" << (e.tags.empty() ? "" : e.tags[0]) << ">";
  }
}

// Every word of tests/data/apertium/words.txt: the classes its analyses give
// in class order, or why it gives none.
struct fixture_word {
  const char* word;  // UTF-8
  // Either class names with one space between them, in the order of all_word_classes, or a reason.
  // The import test tells them apart by the first word, so a reason must not begin with a class
  // name.
  const char* classes;
};
// Each word stands here once, 96 in all, even where the analysed text repeats it.
const std::vector<fixture_word> fixture_words = {
    {"el", "pronom art"},
    {"meu", "adj"},
    {"avi", "sust"},
    {"agafa", "verb"},
    {"seu", "sust adj verb"},
    {"abric", "sust"},
    {"la", "pronom art"},
    {"els", "pronom art"},
    {"les", "pronom art"},
    {"l'", "not one word"},
    {"un", "pronom art"},
    {"una", "pronom art"},
    {"uns", "sust pronom art"},
    {"aquest", "pronom adj"},
    {"aquella", "pronom adj"},
    {"aquells", "pronom adj"},
    {"molt", "adj adv verb"},
    {"molts", "pronom adj verb"},
    {"algun", "pronom adj"},
    {"cada", "adj"},
    {"qualsevol", "pronom adj"},
    {"tot", "pronom adj"},
    {"poc", "adj adv"},
    {"bastant", "adj adv verb"},
    {"més", "adj adv"},
    {"cap", "sust pronom adj verb"},
    {"jo", "pronom"},
    {"tu", "pronom"},
    {"ell", "pronom"},
    {"nosaltres", "pronom"},
    {"vostè", "pronom"},
    {"es", "pronom"},
    {"li", "pronom"},
    {"em", "pronom"},
    {"hi", "pronom"},
    {"en", "pronom prepos"},
    {"qui", "pronom rel"},
    {"que", "rel adv conjunc"},
    {"el qual", "not one word"},
    {"on", "rel adv"},
    {"quan", "rel adv"},
    {"com", "rel adv prepos"},
    {"quin", "pronom adj"},
    {"i", "conjunc"},
    {"o", "conjunc"},
    {"però", "conjunc"},
    {"perquè", "sust conjunc"},
    {"si", "pronom conjunc"},
    {"de", "prepos"},
    {"a", "prepos"},
    {"per", "prepos"},
    {"amb", "prepos"},
    {"sense", "prepos"},
    {"cap a", "not one word"},
    {"al", "prepos"},
    {"del", "prepos"},
    {"pels", "prepos"},
    {"canta", "verb"},
    {"cantar", "verb"},
    {"cantant", "sust adj verb"},
    {"cantat", "verb"},
    {"és", "verb"},
    {"ha", "verb"},
    {"pot", "sust verb"},
    {"vaig", "verb"},
    {"havent", "verb"},
    {"fa", "verb"},
    {"bé", "sust adv"},
    {"no", "adv"},
    {"també", "adv"},
    {"ja", "adv"},
    {"a la una", "not one word"},
    {"casa", "sust verb"},
    {"gat", "sust"},
    {"home", "sust"},
    {"cases", "sust verb"},
    {"bonic", "adj"},
    {"bonica", "adj"},
    {"vermell", "adj"},
    {"Barcelona", "propio"},
    {"Marta", "sust propio"},
    {"Girona", "propio"},
    {"Garcia", "propio"},
    {"Àfrica", "not code page 437"},
    {"Ebre", "propio"},
    {"tres", "no class"},
    {"dos", "no class"},
    {"ai", "no class"},
    {"col·lecció", "not one word"},
    {"dóna-li", "not one word"},
    {"d'", "not one word"},
    {"porta", "sust verb"},
    {"vol", "sust verb"},
    {"nou", "sust adj"},
    {"xyzzy", "unknown"},
    {"gatet", "sust"},
};

// Writes the classes that hold the word in the form the table uses, so the two compare as plain
// strings; a word in no class gives "". The word must be in CP437. It also expects at most one
// entry per class, so it does not suit a lexicon with deliberate duplicates.
std::string classes_of(const lexicon& lex, const std::string& word) {
  std::string s;
  for (const word_class c : all_word_classes) {
    EXPECT_LE(lex.count(c, word), 1) << "twice in " << class_name(c) << ": " << word;
    if (lex.has_word(c, word)) s += (s.empty() ? "" : " ") + std::string(class_name(c));
  }
  return s;
}

TEST(ApertiumImport, RealAnalyserOutputGivesTheMappedClasses) {
  const std::string stream = fixture("words.lt-proc.txt");
  // Stops here if the fixture is missing or empty, instead of reporting a failure for nearly every
  // word of the table.
  ASSERT_FALSE(stream.empty());
  lexicon lex;
  const import_counts n = import_apertium(lex, stream, looks_like_utf8(stream));

  std::size_t expected_entries = 0;
  std::set<std::string> seen;
  for (const fixture_word& w : fixture_words) {
    // The table is in UTF-8 but the lexicon is searched by CP437 bytes.
    const std::string word = utf8_to_cp437(w.word);
    const std::string expected = w.classes;
    // The classes, or the reason why the word gives none.
    const bool skipped = !class_from_name(expected.substr(0, expected.find(' ')));
    // For a skipped word this checks just that no class holds it; the reasons are checked as
    // totals by the counters at the end.
    if (skipped) {
      EXPECT_EQ(classes_of(lex, word), "") << w.word;
    } else {
      EXPECT_EQ(classes_of(lex, word), expected) << w.word;
      // Counts a word's entries once, however often the table might list it. The number of classes
      // is the number of spaces plus one: "sust adj verb" has two spaces and adds 3.
      if (seen.insert(word).second)
        expected_entries +=
            static_cast<std::size_t>(std::count(expected.begin(), expected.end(), ' ')) + 1;
    }
  }
  EXPECT_EQ(n.words_read, 98u);  // the lines of words.txt: "el" and "casa" come twice
  EXPECT_EQ(n.entries_added, expected_entries);
  // The lexicon started empty, so its size equals the entries added.
  EXPECT_EQ(lex.total_size(), expected_entries);
  // Counted per class and not per word: "el" is there as pronom and art, "casa" as sust and verb,
  // hence 2 + 2.
  EXPECT_EQ(n.entries_present, 4u);  // the second "el" and "casa"
  EXPECT_EQ(n.unknown, 1u);
  EXPECT_EQ(n.no_class, 3u);
  EXPECT_EQ(n.not_one_word, 7u);
  EXPECT_EQ(n.not_code_page_437, 1u);
  // The sum of the four reasons above: 1 + 3 + 7 + 1.
  EXPECT_EQ(n.words_skipped, 12u);
}

TEST(ApertiumImport, KeepsThePairsAlreadyThereAndAddsNoDuplicate) {
  lexicon lex;
  lex.add_fact(word_class::verb, "avi");
  lex.add_fact(word_class::sust, "avi");
  lex.add_fact(word_class::sust, "avi");  // a duplicate already in the file stays
  const import_counts n =
      import_apertium(lex, "^avi/avi<n><m><sg>$ ^gat/gat<n><m><sg>$ ^gat/gat<n><m><sg>$", true);
  EXPECT_EQ(n.words_read, 3u);
  EXPECT_EQ(n.entries_added, 1u);
  // One for "avi", a noun before the import, and one for the second "gat", which finds the entry
  // that the first "gat" has just added.
  EXPECT_EQ(n.entries_present, 2u);
  EXPECT_EQ(lex.count(word_class::sust, "avi"), 2);
  EXPECT_EQ(lex.count(word_class::verb, "avi"), 1);
  EXPECT_EQ(lex.count(word_class::sust, "gat"), 1);
  // Fatal on failure, because the next line reads index 2: the two "avi" keep places 0 and 1.
  ASSERT_EQ(lex.size(word_class::sust), 3u);
  EXPECT_EQ(lex.word(word_class::sust, 2), "gat");  // new words go to the end
}

// The last argument of import_apertium says whether the stream is UTF-8. Both encodings of the
// same word must end as the same bytes in the lexicon.
TEST(ApertiumImport, ConvertsUtf8SurfacesAndTakesCodePage437AsItIs) {
  lexicon from_utf8;
  import_apertium(from_utf8, "^vostè/vostè<prn><tn>$", true);
  EXPECT_TRUE(from_utf8.has_word(word_class::pronom, "vostè"_cp));

  lexicon from_cp437;
  // 8A is "è" in code page 437. A hex escape runs on over every hex digit that follows, so it
  // matters that "/" and "<" come next here.
  import_apertium(from_cp437, "^vost\x8A/vost\x8A<prn><tn>$", false);
  EXPECT_TRUE(from_cp437.has_word(word_class::pronom, "vostè"_cp));
}

}  // namespace
}  // namespace zv
