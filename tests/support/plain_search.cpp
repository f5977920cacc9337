#include "support/plain_search.h"

#include <array>

#include "analysis/drawing.h"
#include "analysis/grammar_rules.h"
#include "lexicon/word_classes.h"

namespace zv::testing {
namespace {

using step = std::function<bool()>;

// Runs `body` once per success of a test that succeeds `n` times.
bool times(int n, const step& body) {
  for (int i = 0; i < n; ++i)
    if (body()) return true;
  return false;
}

int count(const lexicon& lex, word_class c, std::string_view w) { return lex.count(c, w); }
int nominal(const lexicon& lex, std::string_view w) { return nominal_count(lex, w); }
int modifier(const lexicon& lex, std::string_view w) { return modifier_count(lex, w); }
int reflexive(const lexicon& lex, std::string_view w) {
  for (const char* r : {"em", "et", "es", "ens", "us", "li"})
    if (w == r) return count(lex, word_class::pronom, w);
  return 0;
}

// A result of a rule: the node an alternative built, its word, and the
// results of the rules it ran, in order.
struct plain_node {
  production builds = production::sent;
  word_slot word;
  std::vector<plain_node> parts;
};

determiner determiner_of(const plain_node& d) {
  return d.builds == production::determ ? tree::determ(d.word) : tree::no_determiner();
}

noun_phrase noun_phrase_of(const plain_node& n);

verb_phrase verb_phrase_of(const plain_node& v) {
  switch (v.builds) {
    case production::verb:
      return tree::verb(v.word);
    case production::verbp:
      return tree::verbp(v.word, noun_phrase_of(v.parts[0]));
    default:
      return tree::no_verb_phrase();
  }
}

noun_complement complement_of(const plain_node& c) {
  switch (c.builds) {
    case production::relcl:
      return tree::relcl(c.word,
                         c.parts.empty() ? tree::no_verb_phrase() : verb_phrase_of(c.parts[0]));
    case production::apos:
      return tree::apos(c.word, noun_phrase_of(c.parts[0]));
    default:
      return tree::no_complement();
  }
}

noun_phrase noun_phrase_of(const plain_node& n) {
  if (n.builds != production::nounp) return tree::no_noun_phrase();
  return tree::nounp(determiner_of(n.parts[0]), n.word, complement_of(n.parts[1]));
}

using result_k = std::function<bool(const plain_node&, std::size_t)>;

// The grammar's table run as it reads: every alternative of a rule in
// order, each of its parts in order, a word test once per success.
struct plain_grammar {
  const lexicon& lex;
  const std::vector<std::string>& words;
  const std::vector<int>& columns;

  std::size_t n() const { return words.size(); }
  word_slot slot(std::size_t i) const { return {words[i], columns[i]}; }

  bool run(rule r, std::size_t i, const result_k& k) const {
    const grammar_rule g = grammar_rule_of(r);
    for (const alternative& a : g.alternatives)
      if (run(g, a, i, k)) return true;
    return false;
  }

  bool run(const grammar_rule& g, const alternative& a, std::size_t i, const result_k& k) const {
    // The last part: the rule after the word, then the node.
    auto finish = [&](const std::vector<plain_node>& parts, const word_slot& w, std::size_t j) {
      auto build = [&](std::vector<plain_node> all, std::size_t e) {
        if (g.leaves_a_word && e >= n()) return false;
        return k(plain_node{a.builds, w, std::move(all)}, e);
      };
      if (!a.after) return build(parts, j);
      return run(*a.after, j, [&](const plain_node& r, std::size_t e) {
        std::vector<plain_node> all = parts;
        all.push_back(r);
        return build(std::move(all), e);
      });
    };
    auto take = [&](const std::vector<plain_node>& parts, std::size_t j) {
      if (!a.word) return finish(parts, word_slot{}, j);
      if (j >= n()) return false;
      return times(classes_count(lex, *a.word, words[j]),
                   [&] { return finish(parts, slot(j), j + 1); });
    };
    if (!a.before) return take({}, i);
    return run(*a.before, i, [&](const plain_node& b, std::size_t j) { return take({b}, j); });
  }
};

using col_k = std::function<bool(int)>;

struct plain_drawing {
  canvas& c;
  const lexicon& lex;
  int h;

  int is(word_class k, const word_slot& w) const { return count(lex, k, w.text); }
  int nom(const word_slot& w) const { return nominal(lex, w.text); }
  int mod(const word_slot& w) const { return modifier(lex, w.text); }

  // The shapes, each drawing its own cells once its sub-phrase (if any) is drawn.
  void one_leaf(int row, const word_slot& x, const char* leaf, const char* label, uint8_t attr) {
    draw_link(c, row, x.column, row + h / 2, x.column);
    draw_leaf(c, row + h / 2, x.column, leaf, x.text);
    put_centred(c, row, x.column, label, attr);
  }
  int two_leaves(int row, const word_slot& d, const char* dl, const word_slot& x, const char* xl,
                 const char* label, uint8_t attr) {
    const int col = (d.column + x.column) / 2;
    draw_link(c, row + h, d.column, row, col);
    draw_link(c, row + h, x.column, row, col);
    draw_leaf(c, row + h, d.column, dl, d.text);
    draw_leaf(c, row + h, x.column, xl, x.text);
    put_centred(c, row, col, label, attr);
    return col;
  }
  int leaf_and_subtree(int row, const word_slot& x, const char* xl, int t, const char* label,
                       uint8_t attr) {
    const int col = (x.column + t) / 2;
    draw_link(c, row + h, x.column, row, col);
    draw_link(c, row + h, t, row, col);
    draw_leaf(c, row + h, x.column, xl, x.text);
    put_centred(c, row, col, label, attr);
    return col;
  }
  int two_leaves_and_subtree(int row, const word_slot& d, const char* dl, const word_slot& x,
                             const char* xl, int k, const char* label, uint8_t attr) {
    const int col = (d.column + x.column + k) / 3;
    draw_link(c, row + h, d.column, row, col);
    draw_link(c, row + h, x.column, row, col);
    draw_link(c, row + h, k, row, col);
    draw_leaf(c, row + h, d.column, dl, d.text);
    draw_leaf(c, row + h, x.column, xl, x.text);
    put_centred(c, row, col, label, attr);
    return col;
  }

  bool np(int row, const noun_phrase& n, int role, const col_k& k) {
    bool matched = false;
    if (n.kind == noun_phrase::alt::nounp) {
      const bool det = n.det.kind == determiner::alt::determ;
      const auto comp = n.complement.kind;
      const word_slot& d = n.det.word;
      const word_slot& x = n.head;
      // One case: its shape, how many times its conditions hold, and its drawing.
      auto try_case = [&](bool shape, int successes, const std::function<bool()>& draw) {
        if (!shape || successes == 0) return false;
        matched = true;
        return times(successes, draw);
      };
      auto sub = [&](const std::function<int(int)>& own) {
        return [&, own] {
          return this->comp(row + h, n.complement, [&, own](int t) { return k(own(t)); });
        };
      };
      using C = noun_complement::alt;
      const bool none_none = !det && comp == C::none, det_none = det && comp == C::none;
      if (role == 0) {
        if (try_case(none_none, nom(x) == 0 ? 1 : 0, [&] {
              one_leaf(row, x, " ??? ", " ? ", 0x4F);
              return k(x.column);
            }))
          return true;
        if (try_case(none_none, nom(x), [&] {
              one_leaf(row, x, " NUCL ", " SN ", 0x4F);
              return k(x.column);
            }))
          return true;
        if (try_case(det_none, nom(x) * mod(d),
                     [&] { return k(two_leaves(row, d, " MODIF ", x, " NUCL ", " SN ", 0x4F)); }))
          return true;
        if (try_case(det_none, is(word_class::prepos, d),
                     [&] { return k(two_leaves(row, d, " PREP ", x, " * ", " COMPL ", 0x4E)); }))
          return true;
        if (try_case(!det && comp == C::relcl, nom(x), sub([&](int t) {
              return leaf_and_subtree(row, x, " SUBS ", t, " SN ", 0x4F);
            })))
          return true;
        if (try_case(!det && comp == C::apos, nom(x), sub([&](int t) {
              return leaf_and_subtree(row, x, " SUBS ", t, " SN ", 0x4F);
            })))
          return true;
        if (try_case(det && comp == C::relcl, mod(x), sub([&](int t) {
                       return two_leaves_and_subtree(row, d, " MODIF ", x, " MODIF ", t, " SN ",
                                                     0x4F);
                     })))
          return true;
        if (try_case(det && comp == C::relcl, nom(x), sub([&](int t) {
                       return two_leaves_and_subtree(row, d, " MODIF ", x, " NUCL ", t, " SN ",
                                                     0x4F);
                     })))
          return true;
        if (try_case(det && comp == C::apos, nom(x), sub([&](int t) {
                       return two_leaves_and_subtree(row, d, " MODIF ", x, " NUCL ", t, " SN ",
                                                     0x4F);
                     })))
          return true;
      } else {
        if (try_case(none_none, nom(x), [&] {
              one_leaf(row, x, " SUBS ", " COMPL ", 0x4E);
              return k(x.column);
            }))
          return true;
        if (try_case(det_none, nom(x) * mod(d), [&] {
              return k(two_leaves(row, d, " MODIF ", x, " SUBS ", " COMPL ", 0x4E));
            }))
          return true;
        if (try_case(det_none, is(word_class::prepos, d),
                     [&] { return k(two_leaves(row, d, " PREP ", x, " * ", " COMPL ", 0x4E)); }))
          return true;
        if (try_case(!det && comp == C::relcl, nom(x), sub([&](int t) {
              return leaf_and_subtree(row, x, " SUBS ", t, " COMPL ", 0x4F);
            })))
          return true;
        if (try_case(det && comp == C::relcl, mod(x), sub([&](int t) {
                       return two_leaves_and_subtree(row, d, " MODIF ", x, " MODIF ", t, " COMPL ",
                                                     0x4E);
                     })))
          return true;
        if (try_case(det && comp == C::relcl, nom(x), sub([&](int t) {
                       return two_leaves_and_subtree(row, d, " MODIF ", x, " NUCL ", t, " COMPL ",
                                                     0x4E);
                     })))
          return true;
        if (try_case(det_none, is(word_class::adv, d) * is(word_class::adv, x),
                     [&] { return k(two_leaves(row, d, " ADV ", x, " ADV ", " COMPL ", 0x4E)); }))
          return true;
        if (try_case(none_none, is(word_class::adv, x), [&] {
              one_leaf(row, x, " ADV ", " COMPL ", 0x4E);
              return k(x.column);
            }))
          return true;
        if (try_case(none_none, is(word_class::adj, x), [&] {
              one_leaf(row, x, " ADJ ", " PN ", 0x4F);
              return k(x.column);
            }))
          return true;
        if (try_case(det_none, is(word_class::adv, x) * mod(d),
                     [&] { return k(two_leaves(row, d, " DET ", x, " ADV ", " COMPL ", 0x4E)); }))
          return true;
        if (try_case(det_none, is(word_class::adj, x) * is(word_class::adv, d),
                     [&] { return k(two_leaves(row, d, " ADV ", x, " DET ", " COMPL ", 0x4E)); }))
          return true;
      }
    }
    // The empty case: on the first level, for an empty phrase or one that no
    // other case matches.
    if (row == h && !matched) return k(h);
    return false;
  }

  bool vp(int row, const verb_phrase& v, const col_k& k) {
    if (v.kind == verb_phrase::alt::verb) {
      one_leaf(row, v.word, " VERB ", " SV ", 0x4F);
      return k(v.word.column);
    }
    if (v.kind == verb_phrase::alt::verbp) {
      return np(row + h, *v.object, 1,
                [&](int t) { return k(leaf_and_subtree(row, v.word, " VERB ", t, " SV ", 0x4F)); });
    }
    return row == h && k(h);
  }

  bool comp(int row, const noun_complement& n, const col_k& k) {
    const word_slot& w = n.word;
    using C = noun_complement::alt;
    if (n.kind == C::relcl) {
      const bool no_clause = n.clause->kind == verb_phrase::alt::none;
      auto lone = [&](int successes, const char* label) {
        if (!no_clause) return false;
        return times(successes, [&] {
          draw_leaf(c, row, w.column, label, w.text);
          return k(w.column);
        });
      };
      if (lone(mod(w), " COMPL ")) return true;
      if (lone(is(word_class::propio, w), " COMPL ")) return true;
      if (lone(nom(w) * reflexive(lex, w.text), " REFL ")) return true;
      if (lone(nom(w), " NUCL ")) return true;
      auto clause = [&](int successes, const char* leaf, const char* label) {
        return times(successes, [&] {
          return vp(row + h, *n.clause,
                    [&](int t) { return k(leaf_and_subtree(row, w, leaf, t, label, 0x5E)); });
        });
      };
      if (clause(is(word_class::rel, w), " REL", " CLREL ")) return true;
      if (clause(is(word_class::conjunc, w), " CONJ ", " CLCONJ ")) return true;
      return false;
    }
    if (n.kind == C::apos) {
      return times(is(word_class::prepos, w), [&] {
        return np(row + h, *n.object, 1,
                  [&](int t) { return k(leaf_and_subtree(row, w, " NEXE ", t, " SP ", 0x5E)); });
      });
    }
    return false;
  }
};

}  // namespace

bool plain_parses(const lexicon& lex, const std::vector<std::string>& words,
                  const std::vector<int>& columns,
                  const std::function<bool(const sentence&)>& on_parse) {
  const plain_grammar g{lex, words, columns};
  return g.run(rule::sentence, 0, [&](const plain_node& s, std::size_t e) {
    return e == words.size() &&
           on_parse(tree::sent(noun_phrase_of(s.parts[0]), verb_phrase_of(s.parts[1])));
  });
}

bool plain_draw_tree(canvas& c, const lexicon& lex, int level_height, int top_row,
                     const sentence& s, std::string_view root_label) {
  plain_drawing d{c, lex, level_height};
  const int children = top_row + level_height;
  return d.np(children, s.subject, 0, [&](int sc) {
    return d.vp(children, s.verb_part, [&](int vc) {
      const int root = (sc + vc) / 2;
      draw_link(c, top_row, root, children, sc);
      draw_link(c, top_row, root, children, vc);
      put_centred(c, top_row, root, root_label, 0x70);
      return true;
    });
  });
}

plain_outcome plain_analyse(canvas& c, const lexicon& lex, const std::vector<std::string>& words,
                            const std::vector<int>& columns, std::string_view root_label,
                            long undrawable_limit) {
  plain_outcome out;
  plain_parses(lex, words, columns, [&](const sentence& s) {
    if (out.undrawable_drawn < undrawable_limit) {
      if (plain_draw_tree(c, lex, 4, 0, s, root_label)) {
        out.recognised = true;
        out.tree = s;
        return true;
      }
      ++out.undrawable_drawn;
      return false;
    }
    grid_canvas scratch(drawing_rows, drawing_columns);
    if (!plain_draw_tree(scratch, lex, 4, 0, s, root_label)) return false;
    plain_draw_tree(c, lex, 4, 0, s, root_label);
    out.recognised = true;
    out.tree = s;
    return true;
  });
  return out;
}

}  // namespace zv::testing
