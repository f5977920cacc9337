#include "support/plain_search.h"

#include <array>

#include "analysis/builtin_grammars.h"
#include "analysis/drawing.h"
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

using result_k = std::function<bool(const grammar_node&, std::size_t)>;

// The grammar's table run as it reads: every alternative of a rule in
// order, each of its items in order, a word test once per success, with no
// chart and no pruning.
struct plain_grammar {
  const grammar& g;
  const lexicon& lex;
  const std::vector<std::string>& words;
  const std::vector<int>& columns;

  std::size_t n() const { return words.size(); }

  bool run(std::size_t r, std::size_t i, const result_k& k) const {
    const grammar::rule_def& def = g.rules[r];
    for (std::size_t a = 0; a < def.alternatives.size(); ++a) {
      std::vector<grammar_node> parts;
      const bool stop = run_items(def.alternatives[a].items, 0, i, parts, [&](std::size_t e) {
        grammar_node node;
        node.rule = r;
        node.alternative = a;
        node.name = def.alternatives[a].name;
        node.label = def.label;
        node.colour = def.colour;
        node.children = parts;
        return k(node, e);
      });
      if (stop) return true;
    }
    return false;
  }

  bool run_items(const std::vector<grammar::item>& items, std::size_t q, std::size_t j,
                 std::vector<grammar_node>& parts,
                 const std::function<bool(std::size_t)>& done) const {
    if (q == items.size()) return done(j);
    const grammar::item& it = items[q];
    switch (it.what) {
      case grammar::item::kind::more:
        return j < n() && run_items(items, q + 1, j, parts, done);
      case grammar::item::kind::end:
        return j == n() && run_items(items, q + 1, j, parts, done);
      case grammar::item::kind::word: {
        if (j >= n()) return false;
        for (const test_success& s : g.successes(it.test, lex, words[j])) {
          for (long c = 0; c < s.times; ++c) {
            grammar_node leaf;
            leaf.is_word = true;
            leaf.word = j;
            leaf.text = words[j];
            leaf.column = columns[j];
            leaf.took = std::string(s.took);
            leaf.leaf_label = it.leaf_label;
            parts.push_back(leaf);
            const bool stop = run_items(items, q + 1, j + 1, parts, done);
            parts.pop_back();
            if (stop) return true;
          }
        }
        return false;
      }
      case grammar::item::kind::rule:
        return run(it.rule, j, [&](const grammar_node& r, std::size_t e) {
          parts.push_back(r);
          const bool stop = run_items(items, q + 1, e, parts, done);
          parts.pop_back();
          return stop;
        });
    }
    return false;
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

bool plain_grammar_parses(const grammar& g, const lexicon& lex,
                          const std::vector<std::string>& words, const std::vector<int>& columns,
                          const std::function<bool(const grammar_tree&)>& on_parse) {
  const plain_grammar p{g, lex, words, columns};
  return p.run(0, 0, [&](const grammar_node& s, std::size_t e) {
    return e == words.size() && on_parse(grammar_tree{s});
  });
}

bool plain_parses(const lexicon& lex, const std::vector<std::string>& words,
                  const std::vector<int>& columns,
                  const std::function<bool(const sentence&)>& on_parse) {
  return plain_grammar_parses(default_grammar(), lex, words, columns, [&](const grammar_tree& t) {
    const std::optional<sentence> s = sentence_of(t);
    return s && on_parse(*s);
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
