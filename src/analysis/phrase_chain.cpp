/*
 * Converts phrases between nested trees and flat chains. Writing pushes a phrase's own link first
 * and then recurses into its sub-phrase, and an empty phrase or complement gets a link too.
 * Reading relies on that: two mutually recursive functions share one index, and each step consumes
 * the next link without looking back.
 */
#include "analysis/phrase_chain.h"

#include <string>

namespace zv {
namespace {

// The result views the text of w, so w must outlive the link. The word's classes are looked up
// here, once per link.
chain_word word_of(const lexicon& lex, const word_slot& w) {
  return {w.text, w.column, class_set::of(lex, w.text)};
}

// Copies the text, so a tree built from a chain no longer depends on the chain's words; the
// classes are dropped.
word_slot slot_of(const chain_word& w) { return {std::string(w.text), w.column}; }

noun_phrase noun_phrase_at(chain_view c, std::size_t& k);
verb_phrase verb_phrase_at(chain_view c, std::size_t& k);

// Reads one phrase starting at link k and leaves k just past it. The links nounp, relcl,
// no_verb_phrase move k from 0 to 3. Nothing is checked against the chain's size, so the chain
// must be complete.
noun_phrase noun_phrase_at(chain_view c, std::size_t& k) {
  const chain_link& n = c[k++];
  if (n.kind != link_kind::nounp) return tree::no_noun_phrase();
  const determiner d = n.has_det ? tree::determ(slot_of(n.det)) : tree::no_determiner();
  // Read even when the complement is empty, which is why append_chain writes a no_complement link.
  // Kinds other than relcl and apos leave nc as none.
  const chain_link& comp = c[k++];
  noun_complement nc;
  if (comp.kind == link_kind::relcl) {
    nc = tree::relcl(slot_of(comp.word), verb_phrase_at(c, k));
  } else if (comp.kind == link_kind::apos) {
    nc = tree::apos(slot_of(comp.word), noun_phrase_at(c, k));
  }
  return tree::nounp(d, slot_of(n.word), std::move(nc));
}

verb_phrase verb_phrase_at(chain_view c, std::size_t& k) {
  const chain_link& v = c[k++];
  if (v.kind == link_kind::verb) return tree::verb(slot_of(v.word));
  if (v.kind == link_kind::verbp) {
    word_slot w = slot_of(v.word);
    return tree::verbp(std::move(w), noun_phrase_at(c, k));
  }
  return tree::no_verb_phrase();
}

}  // namespace

void append_chain(std::vector<chain_link>& out, const lexicon& lex, const noun_phrase& n) {
  if (n.kind == noun_phrase::alt::none) {
    out.push_back({link_kind::no_noun_phrase, false, {}, {}});
    return;
  }
  chain_link head{
      link_kind::nounp, n.det.kind == determiner::alt::determ, {}, word_of(lex, n.head)};
  // The determiner is looked up only when there is one; otherwise det keeps its defaults and
  // has_det says to ignore it.
  if (head.has_det) head.det = word_of(lex, n.det.word);
  out.push_back(head);
  const noun_complement& c = n.complement;
  switch (c.kind) {
    case noun_complement::alt::none:
      out.push_back({link_kind::no_complement, false, {}, {}});
      return;
    case noun_complement::alt::relcl:
      out.push_back({link_kind::relcl, false, {}, word_of(lex, c.word)});
      append_chain(out, lex, *c.clause);
      return;
    case noun_complement::alt::apos:
      out.push_back({link_kind::apos, false, {}, word_of(lex, c.word)});
      append_chain(out, lex, *c.object);
      return;
  }
}

void append_chain(std::vector<chain_link>& out, const lexicon& lex, const verb_phrase& v) {
  switch (v.kind) {
    case verb_phrase::alt::none:
      out.push_back({link_kind::no_verb_phrase, false, {}, {}});
      return;
    case verb_phrase::alt::verb:
      out.push_back({link_kind::verb, false, {}, word_of(lex, v.word)});
      return;
    case verb_phrase::alt::verbp:
      out.push_back({link_kind::verbp, false, {}, word_of(lex, v.word)});
      append_chain(out, lex, *v.object);
      return;
  }
}

// The chain needs at least one link. Links after the end of the phrase are ignored.
noun_phrase noun_phrase_of(chain_view chain) {
  std::size_t k = 0;
  return noun_phrase_at(chain, k);
}

verb_phrase verb_phrase_of(chain_view chain) {
  std::size_t k = 0;
  return verb_phrase_at(chain, k);
}

}  // namespace zv
