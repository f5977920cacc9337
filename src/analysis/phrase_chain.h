#pragma once
// A phrase with all its descendants as a chain read top-down. A noun
// phrase, a complement and a verb phrase each hold at most one sub-phrase
// (the complement of a nounp, the clause of a relcl, the object of an apos or
// a verbp), so the whole subject, or the whole verb part, of a sentence is a
// list in which the sub-phrase of link k is link k + 1. The tree display and
// the sentence search work on chains: they are cheap to build and to walk.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "analysis/parse_tree.h"
#include "lexicon/lexicon.h"
#include "lexicon/word_classes.h"

namespace zv {

enum class link_kind : uint8_t {
  no_noun_phrase,
  nounp,  // det (has_det), head (word); complement follows
  no_complement,
  relcl,  // word; clause follows
  apos,   // word; object follows
  no_verb_phrase,
  verb,   // word
  verbp,  // word; object follows
};

struct chain_word {
  std::string_view text;
  int column = 0;
  class_set classes;
};

struct chain_link {
  link_kind kind = link_kind::no_noun_phrase;
  bool has_det = false;
  chain_word det;
  chain_word word;
};

using chain_view = std::span<const chain_link>;

// The chains of public trees; the words' texts stay owned by the tree.
void append_chain(std::vector<chain_link>& out, const lexicon& lex, const noun_phrase& n);
void append_chain(std::vector<chain_link>& out, const lexicon& lex, const verb_phrase& v);

// Public trees from chains.
noun_phrase noun_phrase_of(chain_view chain);
verb_phrase verb_phrase_of(chain_view chain);

}  // namespace zv
