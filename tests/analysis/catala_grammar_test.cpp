// The built-in grammar catala on one sentence of each construction it
// covers, with a small lexicon of the classes the Apertium import gives
// those words: the first parse, as labelled brackets of the tree that the
// general layout draws (helpers spliced, words under their labels).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "analysis/builtin_grammars.h"
#include "analysis/general_adapter.h"
#include "analysis/grammar_search.h"
#include "support/analysis_fixtures.h"
#include "grid/cp437.h"

namespace zv {
namespace {

// The words in code page 437, as the program holds them (this file is UTF-8).
lexicon school_lexicon() {
  // Each entry pairs a word with its classes, separated by blanks; a word with several is left for
  // the grammar to settle. "que" is a Rel in "el noi que canta" and a Conj in "diu que el nen
  // dorm", and "la" is both Det and Pron in "la mare la crida". "l" and the apostrophe are entries
  // of their own, though the trees show them joined as l'. A class is not a label either: "cada"
  // is adj here and Det in its tree.
  std::vector<std::pair<std::string, std::string>> entries = {
      {"la", "art pronom"},
      {"el", "art pronom"},
      {"els", "art pronom"},
      {"les", "art pronom"},
      {"l", "art"},
      {"'", "art"},
      {"un", "art"},
      {"una", "art"},
      {"m", "pronom"},
      {"s", "pronom"},
      {"es", "pronom"},
      {"hi", "pronom"},
      {"nosaltres", "pronom"},
      {"que", "rel conjunc adv"},
      {"i", "conjunc"},
      {"a", "prepos"},
      {"al", "prepos"},
      {"als", "prepos"},
      {"de", "prepos"},
      {"no", "adv"},
      {"aviat", "adv"},
      {"molt", "adj adv"},
      {"cada", "adj"},
      {"meva", "adj"},
      {"meu", "adj"},
      {"petit", "adj"},
      {"blanca", "adj"},
      {"oberta", "adj verb"},
      {"nena", "sust"},
      {"nen", "sust"},
      {"poma", "sust"},
      {"verdura", "sust"},
      {"professora", "sust"},
      {"lliçó", "sust"},
      {"alumnes", "sust"},
      {"música", "sust"},
      {"gat", "sust"},
      {"jardí", "sust"},
      {"escola", "sust"},
      {"dia", "sust"},
      {"casa", "sust"},
      {"porta", "sust"},
      {"taula", "sust"},
      {"fusta", "sust"},
      {"pare", "sust verb"},
      {"mare", "sust"},
      {"metge", "sust"},
      {"noi", "sust"},
      {"cosí", "sust"},
      {"tren", "sust"},
      {"cotxe", "sust"},
      {"Marta", "propio"},
      {"Pere", "propio"},
      {"ha", "verb"},
      {"menjat", "verb"},
      {"menja", "verb"},
      {"explica", "verb"},
      {"ballen", "verb"},
      {"balla", "verb"},
      {"agrada", "verb"},
      {"anem", "verb"},
      {"és", "verb"},
      {"està", "verb"},
      {"canta", "verb"},
      {"va", "verb"},
      {"sortir", "verb"},
      {"vol", "verb"},
      {"comprar", "verb"},
      {"dorm", "verb"},
      {"crida", "verb"},
      {"amaga", "verb"},
      {"estima", "verb"},
      {"estudiant", "verb"},
      {"estic", "verb"},
      {"innovar", "verb"},
      {"difícil", "adj"},
      {"diu", "verb"},
      {"quan", "conjunc adv rel"},
      {"plou", "verb"},
      {"dormo", "verb"},
  };
  // Just the word is converted, as the class names are plain ASCII. Without this step "lliçó"
  // would keep two bytes for each accented letter and would not match the single-byte word that
  // split_of takes from the sentence.
  for (auto& e : entries) e.first = utf8_to_cp437(e.first);
  return testing::make_lexicon(entries);
}

// Converts before splitting, so that the words have the same bytes as the lexicon's and the
// columns count one per letter, accented or not.
word_split split_of(const char* utf8) { return split_words(utf8_to_cp437(utf8)); }

// One row of the table: what names the construction in failure messages and plays no part in the
// check, while sentence and brackets are both written in UTF-8. The sentence is converted on its
// way in; general_brackets gives its text back in UTF-8, so brackets is compared as it stands.
struct construction {
  const char* what;
  const char* sentence;
  const char* brackets;
};

// A leaf is written [label word] and a phrase encloses its parts in sentence order. The labels
// depend on the place of a word as well as its class: "ha" is a verb in the lexicon, yet Aux
// before "menjat" and V after "hi". Every word of these sentences has its entry in school_lexicon,
// so a new sentence may need new entries there.
const construction constructions[] = {
    {"compound tense", "la nena ha menjat una poma",
     "[O [SN [Det la] [N nena]] [SV [Aux ha] [V menjat] [SN [Det una] [N poma]]]]"},
    {"negation", "el nen no menja verdura",
     "[O [SN [Det el] [N nen]] [SV [Neg no] [V menja] [SN [N verdura]]]]"},
    {"two complements", "la professora explica la lliçó als alumnes",
     "[O [SN [Det la] [N professora]] [SV [V explica] [SN [Det la] [N lliçó]] [SP [P als] [SN [N "
     "alumnes]]]]]"},
    {"coordinated noun phrases", "la Marta i el Pere ballen",
     "[O [SN [SN [Det la] [N Marta]] [Conj i] [SN [Det el] [N Pere]]] [SV [V ballen]]]"},
    {"elided weak pronoun, subject after the verb", "m'agrada la música",
     "[O [SV [Pron m'] [V agrada]] [SN [Det la] [N música]]]"},
    {"impersonal hi ha", "hi ha un gat al jardí",
     "[O [SV [Pron hi] [V ha] [SN [Det un] [N gat]] [SP [P al] [SN [N jardí]]]]]"},
    {"strong pronoun, elided article, noun phrase as adverbial",
     "nosaltres anem a l'escola cada dia",
     "[O [SN [Pron nosaltres]] [SV [V anem] [SP [P a] [SN [Det l'] [N escola]]] [SN [Det cada] "
     "[N dia]]]]"},
    {"possessive, attribute adjective", "la meva casa és blanca",
     "[O [SN [Det la] [Det meva] [N casa]] [SV [V és] [SAdj [Adj blanca]]]]"},
    {"attribute prepositional phrase", "la taula és de fusta",
     "[O [SN [Det la] [N taula]] [SV [V és] [SP [P de] [SN [N fusta]]]]]"},
    {"attribute noun phrase", "el pare és metge",
     "[O [SN [Det el] [N pare]] [SV [V és] [SN [N metge]]]]"},
    {"attribute with a degree adverb", "la porta està molt oberta",
     "[O [SN [Det la] [N porta]] [SV [V està] [SAdj [Adv molt] [Adj oberta]]]]"},
    {"relative clause", "el noi que canta és el meu cosí",
     "[O [SN [Det el] [N noi] [O [Rel que] [SV [V canta]]]] [SV [V és] [SN [Det el] [Det meu] [N "
     "cosí]]]]"},
    {"periphrastic past, adverb", "el tren va sortir aviat",
     "[O [SN [Det el] [N tren]] [SV [Aux va] [V sortir] [SAdv [Adv aviat]]]]"},
    {"modal with an infinitive", "el Pere vol comprar un cotxe",
     "[O [SN [Det el] [N Pere]] [SV [V vol] [V comprar] [SN [Det un] [N cotxe]]]]"},
    {"elided subject", "anem al jardí", "[O [SV [V anem] [SP [P al] [SN [N jardí]]]]]"},
    {"coordinated clauses", "el nen canta i la nena balla",
     "[O [O [SN [Det el] [N nen]] [SV [V canta]]] [Conj i] [O [SN [Det la] [N nena]] [SV [V "
     "balla]]]]"},
    {"adjective before the noun", "un petit gat dorm",
     "[O [SN [Det un] [SAdj [Adj petit]] [N gat]] [SV [V dorm]]]"},
    {"prepositional complement of the subject", "la porta de la casa està oberta",
     "[O [SN [Det la] [N porta] [SP [P de] [SN [Det la] [N casa]]]] [SV [V està] [SAdj [Adj "
     "oberta]]]]"},
    {"weak pronoun before the verb", "la mare la crida",
     "[O [SN [Det la] [N mare]] [SV [Pron la] [V crida]]]"},
    {"elided s'", "el gat s'amaga", "[O [SN [Det el] [N gat]] [SV [Pron s'] [V amaga]]]"},
    {"elided l'", "la nena l'estima", "[O [SN [Det la] [N nena]] [SV [Pron l'] [V estima]]]"},
    {"estar with a gerund", "estic estudiant", "[O [SV [V estic] [V estudiant]]]"},
    {"infinitive clause as the subject", "innovar és difícil",
     "[O [O [SV [V innovar]]] [SV [V és] [SAdj [Adj difícil]]]]"},
    {"completive clause", "la Marta diu que el nen dorm",
     "[O [SN [Det la] [N Marta]] [SV [V diu] [O [Conj que] [SN [Det el] [N nen]] [SV [V "
     "dorm]]]]]"},
    {"adverbial clause before the main one", "quan plou dormo",
     "[O [O [Conj quan] [SV [V plou]]] [SV [V dormo]]]"},
    {"headless relative", "el que canta dorm",
     "[O [SN [Det el] [O [Rel que] [SV [V canta]]]] [SV [V dorm]]]"},
    {"a noun phrase alone", "la casa blanca", "[O [SN [Det la] [N casa] [SAdj [Adj blanca]]]]"},
};

// Each sentence is split, parsed and turned into a general tree, whose brackets must equal the
// row's text exactly. Since just the first parse is compared, a grammar change that puts another
// analysis first breaks a row even if the sentence is still recognised.
TEST(CatalaGrammar, EachConstructionHasItsSchoolTree) {
  const grammar* g = builtin_grammar("catala");
  // Fatal, because the loop dereferences g.
  ASSERT_NE(g, nullptr);
  const lexicon lex = school_lexicon();
  for (const construction& c : constructions) {
    const word_split s = split_of(c.sentence);
    const auto tree = first_grammar_parse(*g, lex, s.words, s.columns);
    // A sentence without a parse ends the test here, since the next line dereferences the tree; a
    // wrong tree is merely recorded there and the remaining rows still run.
    ASSERT_TRUE(tree.has_value()) << c.what << ": " << c.sentence;
    EXPECT_EQ(general_brackets(general_tree_of(*tree)), c.brackets) << c.what;
  }
}

// The lines are made of words that school_lexicon knows, so a refusal comes from the way they are
// combined and not from an unknown word. That includes the second classes: reading "la" and "el"
// as pronouns must not give a tree either.
TEST(CatalaGrammar, SentencesOutsideItAreNotRecognised) {
  const grammar* g = builtin_grammar("catala");
  ASSERT_NE(g, nullptr);
  const lexicon lex = school_lexicon();
  for (const char* line : {"la el", "i", "canta la i", "que que que", "ha ha menjat la"}) {
    const word_split s = split_of(line);
    // Nothing is dereferenced, so a line that parses by mistake is reported and the others are
    // still tried.
    EXPECT_FALSE(first_grammar_parse(*g, lex, s.words, s.columns).has_value()) << line;
  }
}

}  // namespace
}  // namespace zv
