/*
 * Trees are built from the bottom up: each builder takes finished parts by value and moves them
 * into the node that holds them. Two recursions then read a finished tree. One appends its bracket
 * text to a single growing string, with the choice of quoting fixed for the whole run, and the
 * other gathers its word slots into a single vector. Both branch on a node's kind before they
 * touch its other fields, and both visit the fields in the same order, so words come out alike in
 * text and list.
 */
#include "analysis/parse_tree.h"

#include <utility>

namespace zv {

namespace tree {
determiner no_determiner() { return {}; }
determiner determ(word_slot w) { return {determiner::alt::determ, std::move(w)}; }
noun_complement no_complement() { return {}; }
// The fields are set by name because only some apply here: object stays null. The readers below
// dereference clause on the strength of the kind alone, so a relcl must come with a clause, even
// if that clause is the none phrase.
noun_complement relcl(word_slot w, verb_phrase clause) {
  noun_complement c;
  c.kind = noun_complement::alt::relcl;
  c.word = std::move(w);
  c.clause = std::make_shared<const verb_phrase>(std::move(clause));
  return c;
}
noun_complement apos(word_slot w, noun_phrase object) {
  noun_complement c;
  c.kind = noun_complement::alt::apos;
  c.word = std::move(w);
  c.object = std::make_shared<const noun_phrase>(std::move(object));
  return c;
}
noun_phrase no_noun_phrase() { return {}; }
noun_phrase nounp(determiner d, word_slot head, noun_complement c) {
  return {noun_phrase::alt::nounp, std::move(d), std::move(head), std::move(c)};
}
verb_phrase no_verb_phrase() { return {}; }
// The null object is what tells this node's contents from those of a verbp; readers must check the
// kind before following it.
verb_phrase verb(word_slot w) { return {verb_phrase::alt::verb, std::move(w), nullptr}; }
verb_phrase verbp(word_slot w, noun_phrase object) {
  return {verb_phrase::alt::verbp, std::move(w),
          std::make_shared<const noun_phrase>(std::move(object))};
}
sentence sent(noun_phrase subject, verb_phrase verb_part) {
  return {std::move(subject), std::move(verb_part)};
}
}  // namespace tree

namespace {

// The notation, with the words as they are or in quotes.
class notation {
 public:
  explicit notation(bool quoted) : quoted_(quoted) {}
  std::string out;

  // In quoted form a"b is written "a\"b". The backslash needs the same treatment as the quote,
  // since a word ending in a bare backslash would otherwise hide its closing quote.
  void word(const word_slot& w) {
    if (!quoted_) {
      out += w.text;
      return;
    }
    out += '"';
    for (const char ch : w.text) {
      if (ch == '"' || ch == '\\') out += '\\';
      out += ch;
    }
    out += '"';
  }

  void add(const determiner& d) {
    if (d.kind == determiner::alt::none) {
      out += "none";
      return;
    }
    out += "determ(";
    word(d.word);
    out += ")";
  }

  void add(const noun_complement& c) {
    switch (c.kind) {
      case noun_complement::alt::none:
        out += "none";
        return;
      case noun_complement::alt::relcl:
        out += "relcl(";
        word(c.word);
        out += ",";
        add(*c.clause);
        out += ")";
        return;
      case noun_complement::alt::apos:
        out += "apos(";
        word(c.word);
        out += ",";
        add(*c.object);
        out += ")";
        return;
    }
  }

  void add(const noun_phrase& n) {
    if (n.kind == noun_phrase::alt::none) {
      out += "none";
      return;
    }
    out += "nounp(";
    add(n.det);
    out += ",";
    word(n.head);
    out += ",";
    add(n.complement);
    out += ")";
  }

  void add(const verb_phrase& v) {
    switch (v.kind) {
      case verb_phrase::alt::none:
        out += "none";
        return;
      case verb_phrase::alt::verb:
        out += "verb(";
        word(v.word);
        out += ")";
        return;
      case verb_phrase::alt::verbp:
        out += "verbp(";
        word(v.word);
        out += ",";
        add(*v.object);
        out += ")";
        return;
    }
  }

  void add(const sentence& s) {
    out += "sent(";
    add(s.subject);
    out += ",";
    add(s.verb_part);
    out += ")";
  }

 private:
  bool quoted_;
};

template <typename Tree>
std::string written(const Tree& t, bool quoted) {
  // A fresh notation for each call keeps texts apart. Its string is a member, which a plain return
  // would copy, hence the explicit move.
  notation n(quoted);
  n.add(t);
  return std::move(n.out);
}

// Declared ahead because the two overloads call each other: a verbp holds a noun phrase, and a
// relcl holds a verb phrase.
void collect(std::vector<word_slot>& out, const noun_phrase& n);

void collect(std::vector<word_slot>& out, const verb_phrase& v) {
  if (v.kind == verb_phrase::alt::none) return;
  out.push_back(v.word);
  if (v.kind == verb_phrase::alt::verbp) collect(out, *v.object);
}

// The kinds decide which slots count, so the unused default slots of a none part are never listed.
// For nounp(determ(el),meu,relcl(avi,none)) this pushes el, meu and avi, and the none clause adds
// nothing.
void collect(std::vector<word_slot>& out, const noun_phrase& n) {
  if (n.kind == noun_phrase::alt::none) return;
  if (n.det.kind == determiner::alt::determ) out.push_back(n.det.word);
  out.push_back(n.head);
  const noun_complement& c = n.complement;
  if (c.kind == noun_complement::alt::none) return;
  out.push_back(c.word);
  if (c.kind == noun_complement::alt::relcl) collect(out, *c.clause);
  if (c.kind == noun_complement::alt::apos) collect(out, *c.object);
}

}  // namespace

std::string to_brackets(const noun_phrase& n) { return written(n, false); }
std::string to_brackets(const verb_phrase& v) { return written(v, false); }
std::string to_brackets(const sentence& s) { return written(s, false); }
std::string to_quoted_brackets(const sentence& s) { return written(s, true); }

std::vector<word_slot> word_slots(const sentence& s) {
  std::vector<word_slot> out;
  collect(out, s.subject);
  collect(out, s.verb_part);
  return out;
}

}  // namespace zv
