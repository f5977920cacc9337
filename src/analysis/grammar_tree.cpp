/*
 * Writes a grammar tree as bracketed text and converts it into the program's own sentence type.
 * Both jobs walk the nodes recursively from the root. The conversion has one function per rule,
 * chosen by the node's place in its parent, so the shared name "none" is never ambiguous. A node
 * of the wrong name or child count throws no_sentence, which sentence_of turns into an empty
 * result.
 */
#include "analysis/grammar_tree.h"

namespace zv {
namespace {

void write(std::string& out, const grammar_node& n, bool quoted) {
  if (n.is_word) {
    if (!quoted) {
      out += n.text;
      return;
    }
    out += '"';
    for (const char ch : n.text) {
      // The backslash needs escaping too: a word ending in one would otherwise seem to escape its
      // closing quote. The word a"b is written "a\"b".
      if (ch == '"' || ch == '\\') out += '\\';
      out += ch;
    }
    out += '"';
    return;
  }
  out += n.name;
  if (n.children.empty()) return;
  out += '(';
  for (std::size_t k = 0; k < n.children.size(); ++k) {
    if (k > 0) out += ',';
    write(out, n.children[k], quoted);
  }
  out += ')';
}

// The conversion fails (std::nullopt) on any node it does not know.
struct no_sentence {};

word_slot slot(const grammar_node& n) {
  if (!n.is_word) throw no_sentence{};
  return {n.text, n.column};
}
const grammar_node& child(const grammar_node& n, std::size_t k) {
  if (n.is_word || k >= n.children.size()) throw no_sentence{};
  return n.children[k];
}
// A leaf has no children either, so without the is_word test it would pass for an empty phrase
// when count is 0.
void expect_children(const grammar_node& n, std::size_t count) {
  if (n.is_word || n.children.size() != count) throw no_sentence{};
}

// Declared early because the conversions call each other in a circle: a noun phrase holds a
// complement, which can hold a verb phrase or another noun phrase.
noun_phrase noun_phrase_of(const grammar_node& n);

verb_phrase verb_phrase_of(const grammar_node& n) {
  if (n.name == "none") {
    expect_children(n, 0);
    return tree::no_verb_phrase();
  }
  if (n.name == "verb") {
    expect_children(n, 1);
    return tree::verb(slot(child(n, 0)));
  }
  if (n.name == "verbp") {
    expect_children(n, 2);
    return tree::verbp(slot(child(n, 0)), noun_phrase_of(child(n, 1)));
  }
  throw no_sentence{};
}

determiner determiner_of(const grammar_node& n) {
  if (n.name == "none") {
    expect_children(n, 0);
    return tree::no_determiner();
  }
  if (n.name != "determ") throw no_sentence{};
  // One child is enough although the determiner's alternatives end in @more: that item only looks
  // ahead and leaves no node.
  expect_children(n, 1);
  return tree::determ(slot(child(n, 0)));
}

noun_complement complement_of(const grammar_node& n) {
  if (n.name == "none") {
    expect_children(n, 0);
    return tree::no_complement();
  }
  if (n.name == "relcl") {
    // The grammar's lone-word alternative has no clause node, but the program's tree has a place
    // for one, so an empty verb phrase fills it. relcl(avi) and relcl(avi,none) therefore convert
    // to the same sentence.
    if (n.children.size() == 1) return tree::relcl(slot(child(n, 0)), tree::no_verb_phrase());
    expect_children(n, 2);
    return tree::relcl(slot(child(n, 0)), verb_phrase_of(child(n, 1)));
  }
  if (n.name == "apos") {
    expect_children(n, 2);
    return tree::apos(slot(child(n, 0)), noun_phrase_of(child(n, 1)));
  }
  throw no_sentence{};
}

noun_phrase noun_phrase_of(const grammar_node& n) {
  if (n.name == "none") {
    expect_children(n, 0);
    return tree::no_noun_phrase();
  }
  if (n.name != "nounp") throw no_sentence{};
  expect_children(n, 3);
  return tree::nounp(determiner_of(child(n, 0)), slot(child(n, 1)), complement_of(child(n, 2)));
}

}  // namespace

std::string to_brackets(const grammar_tree& t) {
  std::string out;
  write(out, t.root, false);
  return out;
}

std::string to_quoted_brackets(const grammar_tree& t) {
  std::string out;
  write(out, t.root, true);
  return out;
}

std::optional<sentence> sentence_of(const grammar_tree& t) {
  try {
    const grammar_node& s = t.root;
    // A leaf as root fails here as well, since its name is empty.
    if (s.name != "sent") return std::nullopt;
    expect_children(s, 2);
    return tree::sent(noun_phrase_of(child(s, 0)), verb_phrase_of(child(s, 1)));
  } catch (const no_sentence&) {
    return std::nullopt;
  }
}

}  // namespace zv
