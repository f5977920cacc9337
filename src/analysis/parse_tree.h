#pragma once
// The parse tree of one sentence. Every word slot holds the word's text and
// its screen column together, so the tree of words and the tree of columns
// are one tree: reading the slots depth-first, fields in order, gives back
// the word list and the column list. Nodes are immutable once built and
// sub-phrases are shared, so copying a tree is cheap.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zv {

struct word_slot {
  std::string text;
  int column = 0;
  friend bool operator==(const word_slot&, const word_slot&) = default;
};

struct noun_phrase;
struct verb_phrase;

struct determiner {
  enum class alt : uint8_t { none, determ };
  alt kind = alt::none;
  word_slot word;
};

struct noun_complement {
  enum class alt : uint8_t { none, relcl, apos };
  alt kind = alt::none;
  word_slot word;
  std::shared_ptr<const verb_phrase> clause;  // relcl only
  std::shared_ptr<const noun_phrase> object;  // apos only
};

struct noun_phrase {
  enum class alt : uint8_t { none, nounp };
  alt kind = alt::none;
  determiner det;
  word_slot head;
  noun_complement complement;
};

struct verb_phrase {
  enum class alt : uint8_t { none, verb, verbp };
  alt kind = alt::none;
  word_slot word;
  std::shared_ptr<const noun_phrase> object;  // verbp only
};

struct sentence {
  noun_phrase subject;
  verb_phrase verb_part;
};

// Builders, named after the alternatives.
namespace tree {
determiner no_determiner();
determiner determ(word_slot w);
noun_complement no_complement();
noun_complement relcl(word_slot w, verb_phrase clause);
noun_complement apos(word_slot w, noun_phrase object);
noun_phrase no_noun_phrase();
noun_phrase nounp(determiner d, word_slot head, noun_complement c);
verb_phrase no_verb_phrase();
verb_phrase verb(word_slot w);
verb_phrase verbp(word_slot w, noun_phrase object);
sentence sent(noun_phrase subject, verb_phrase verb_part);
}  // namespace tree

// The tree in the notation sent(nounp(determ(el),meu,relcl(avi,none)),none).
std::string to_brackets(const sentence& s);
std::string to_brackets(const noun_phrase& n);
std::string to_brackets(const verb_phrase& v);

// The same with every word in double quotes, and a quote or a backslash in
// a word after a backslash: sent(nounp(determ("el"),"meu",none),none). A
// word such as ")", "," or "none" then reads as a word, so that two
// different trees never give the same text.
std::string to_quoted_brackets(const sentence& s);

// The word slots depth-first, fields in order.
std::vector<word_slot> word_slots(const sentence& s);

}  // namespace zv
