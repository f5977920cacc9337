/*
 * Finds parses and draws them by plain backtracking, with each step handing what comes next to a
 * callback. True from the innermost callback ends the whole search; false sends the step on to its
 * next way. Parsing builds shared nodes from the grammar's table, which then become a general
 * grammar tree or the program's own sentence. Drawing walks a sentence in the same style, and
 * plain_analyse joins the two, drawing parse after parse until one succeeds. Cells drawn on a path
 * that fails are not taken back.
 */
#include "support/plain_search.h"

#include <array>
#include <memory>

#include "analysis/builtin_grammars.h"
#include "analysis/drawing.h"
#include "lexicon/word_classes.h"

namespace zv::testing {
namespace {

using step = std::function<bool()>;

// Runs `body` once per success of a test that succeeds `n` times.
bool times(int n, const step& body) {
  // With n of 0 or less the body does not run and the answer is false, as if it had failed. With n
  // = 3 and a body that gives true on its second run, the third is skipped.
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

// A result of a rule: its alternative and the results of its items in
// order, each a word (with the class it took) or a rule's result, shared
// rather than copied.
struct plain_node;
struct plain_part {
  std::shared_ptr<const plain_node> phrase;  // null for a word
  std::size_t word = 0;
  std::string_view took, leaf_label;
};
// A part stands for a word or rule item only; more and end items leave none, so a part's index can
// differ from its item's.
struct plain_node {
  std::size_t rule = 0, alternative = 0;
  std::vector<plain_part> parts;
};

using result_k = std::function<bool(const std::shared_ptr<const plain_node>&, std::size_t)>;

// The grammar's table run as it reads: every alternative of a rule in
// order, each of its items in order, a word test once per success, with no
// chart and no pruning (each test's successes on each word are looked up
// once).
struct plain_grammar {
  const grammar& g;
  const lexicon& lex;
  const std::vector<std::string>& words;
  // Each test's successes on each word, looked up when first asked for.
  mutable std::vector<std::vector<test_success>> found;
  // Kept apart from found because an empty list is a valid answer: a test that fails on a word is
  // then looked up only once too.
  mutable std::vector<char> looked_up;

  plain_grammar(const grammar& gr, const lexicon& l, const std::vector<std::string>& w)
      : g(gr),
        lex(l),
        words(w),
        found(gr.tests.size() * w.size()),
        looked_up(gr.tests.size() * w.size(), 0) {}

  // The reference stays good through deeper calls: found never grows after construction and a
  // filled entry is not assigned again. run_items relies on this, looping over one list while the
  // recursion fills others.
  const std::vector<test_success>& successes(std::size_t t, std::size_t j) const {
    // With 5 words, test 2 on word 3 is entry 2 * 5 + 3 = 13. j must be below the number of words.
    const std::size_t k = t * words.size() + j;
    if (!looked_up[k]) {
      found[k] = g.successes(t, lex, words[j]);
      looked_up[k] = 1;
    }
    return found[k];
  }

  std::size_t n() const { return words.size(); }

  // Calls k for each result of rule r that starts at word i, with its node and the index one past
  // its last word: a result that took words 2 and 3 gives 4. Nothing here stops a rule that comes
  // back to itself before taking a word, so the grammar must have none.
  bool run(std::size_t r, std::size_t i, const result_k& k) const {
    const grammar::rule_def& def = g.rules[r];
    for (std::size_t a = 0; a < def.alternatives.size(); ++a) {
      std::vector<plain_part> parts;
      const bool stop = run_items(def.alternatives[a].items, 0, i, parts, [&](std::size_t e) {
        // The node gets a copy of parts, since backtracking goes on changing the original when k
        // returns false.
        return k(std::make_shared<const plain_node>(plain_node{r, a, parts}), e);
      });
      if (stop) return true;
    }
    return false;
  }

  // Matches the items from q on at word j, then calls done with the position reached. parts holds
  // what the earlier items took, and is the same on return as on entry because both pushes are
  // paired with a pop; the next way to match depends on that.
  bool run_items(const std::vector<grammar::item>& items, std::size_t q, std::size_t j,
                 std::vector<plain_part>& parts,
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
        for (const test_success& s : successes(it.test, j)) {
          // Equal entries are not merged: a success with times 2 runs the rest of the alternative
          // twice and gives the same parse twice.
          for (long c = 0; c < s.times; ++c) {
            parts.push_back(plain_part{nullptr, j, s.took, it.leaf_label});
            const bool stop = run_items(items, q + 1, j + 1, parts, done);
            parts.pop_back();
            if (stop) return true;
          }
        }
        return false;
      }
      case grammar::item::kind::rule:
        // The rest of this alternative runs inside the sub-rule's callback, so false from it makes
        // the sub-rule offer its next result, which may end at another word.
        return run(it.rule, j, [&](const std::shared_ptr<const plain_node>& r, std::size_t e) {
          parts.push_back(plain_part{r, 0, {}, {}});
          const bool stop = run_items(items, q + 1, e, parts, done);
          parts.pop_back();
          return stop;
        });
    }
    return false;
  }
};

grammar_node tree_node(const grammar& g, const plain_node& p, const std::vector<std::string>& words,
                       const std::vector<int>& columns) {
  grammar_node n;
  const grammar::rule_def& r = g.rules[p.rule];
  n.rule = p.rule;
  n.alternative = p.alternative;
  n.name = r.alternatives[p.alternative].name;
  n.label = r.label;
  n.colour = r.colour;
  for (const plain_part& c : p.parts) {
    if (c.phrase) {
      n.children.push_back(tree_node(g, *c.phrase, words, columns));
      continue;
    }
    grammar_node w;
    w.is_word = true;
    w.word = c.word;
    w.text = words[c.word];
    w.column = columns[c.word];
    w.took = std::string(c.took);
    w.leaf_label = std::string(c.leaf_label);
    n.children.push_back(std::move(w));
  }
  return n;
}

using col_k = std::function<bool(int)>;

// np, vp and comp take the row where their phrase stands and a callback that gets the column it
// ended up in, which the phrase above needs to place its own label and links. Their choices rest
// on the sentence and the lexicon, not on what the canvas holds.
struct plain_drawing {
  canvas& c;
  const lexicon& lex;
  int h;

  int is(word_class k, const word_slot& w) const { return count(lex, k, w.text); }
  int nom(const word_slot& w) const { return nominal(lex, w.text); }
  int mod(const word_slot& w) const { return modifier(lex, w.text); }

  // The shapes, each drawing its own cells once its sub-phrase (if any) is drawn.
  void one_leaf(int row, const word_slot& x, const char* leaf, const char* label, uint8_t attr) {
    // A lone word hangs half a level below its label: with h = 4 and row 8 the leaf is at row 10.
    draw_link(c, row, x.column, row + h / 2, x.column);
    draw_leaf(c, row + h / 2, x.column, leaf, x.text);
    put_centred(c, row, x.column, label, attr);
  }
  int two_leaves(int row, const word_slot& d, const char* dl, const word_slot& x, const char* xl,
                 const char* label, uint8_t attr) {
    // Midway, rounded down: columns 10 and 21 give 15.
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
    // The mean of all three columns, not the middle of the outer two: 4, 10 and 31 give 15, not
    // 17.
    const int col = (d.column + x.column + k) / 3;
    draw_link(c, row + h, d.column, row, col);
    draw_link(c, row + h, x.column, row, col);
    draw_link(c, row + h, k, row, col);
    draw_leaf(c, row + h, d.column, dl, d.text);
    draw_leaf(c, row + h, x.column, xl, x.text);
    put_centred(c, row, col, label, attr);
    return col;
  }

  // Tries the cases in order, each as often as its counts allow, until k accepts. Role 0 is the
  // subject under the root; vp and comp pass 1 for an object, which has its own cases and labels.
  // The order decides which drawing wins when a word fits several classes, so moving a case can
  // change the result.
  bool np(int row, const noun_phrase& n, int role, const col_k& k) {
    bool matched = false;
    if (n.kind == noun_phrase::alt::nounp) {
      const bool det = n.det.kind == determiner::alt::determ;
      const auto comp = n.complement.kind;
      const word_slot& d = n.det.word;
      const word_slot& x = n.head;
      // One case: its shape, how many times its conditions hold, and its drawing.
      auto try_case = [&](bool shape, int successes, const std::function<bool()>& draw) {
        // A case that matches sets matched even if k then refuses every try, which rules out the
        // empty case at the end.
        if (!shape || successes == 0) return false;
        matched = true;
        return times(successes, draw);
      };
      // For a case with a complement: comp draws it one level down and gives its column t, own
      // draws this phrase around it, and k gets the column that own returns.
      auto sub = [&](const std::function<int(int)>& own) {
        return [&, own] {
          // this-> is needed because the local comp hides the member function.
          return this->comp(row + h, n.complement, [&, own](int t) { return k(own(t)); });
        };
      };
      using C = noun_complement::alt;
      const bool none_none = !det && comp == C::none, det_none = det && comp == C::none;
      if (role == 0) {
        // A lone word with no nominal entry is still drawn, once, so an unknown subject does not
        // fail here.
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
        // Counts multiply like nested choices: nom(x) = 2 and mod(d) = 3 give up to 6 equal tries.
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
        // No case for this role takes an apos complement, so an object with one cannot be drawn
        // below the first level.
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
      // The object is drawn first because the SV label is centred between the verb and the
      // object's column.
      return np(row + h, *v.object, 1,
                [&](int t) { return k(leaf_and_subtree(row, v.word, " VERB ", t, " SV ", 0x4F)); });
    }
    // A missing verb part counts as drawn, at column h, on the first level only; deeper down it
    // fails.
    return row == h && k(h);
  }

  // A relcl word without a clause is tried alone in four ways, then as the head of a clause. A
  // complement of kind none gives false, so np handles that kind in its own cases and does not
  // call this.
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
      // Needs a nominal count as well as a listed spelling, and comes before NUCL so that such a
      // word gets REFL first.
      if (lone(nom(w) * reflexive(lex, w.text), " REFL ")) return true;
      if (lone(nom(w), " NUCL ")) return true;
      // Also reached when the clause is missing: vp then gives false at this depth, so a rel or
      // conjunc word alone gets no drawing from these two.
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
  const plain_grammar p(g, lex, words);
  // Rule 0 is the start rule. A result that stops short of the last word is refused like an
  // unwanted parse, so the search goes on; a tree is built only for one that covers all the words.
  return p.run(0, 0, [&](const std::shared_ptr<const plain_node>& s, std::size_t e) {
    return e == words.size() && on_parse(grammar_tree{tree_node(g, *s, words, columns)});
  });
}

namespace {

// The program's own tree of a result of the default grammar, read by the
// names of the nodes its alternatives build.
struct own_tree {
  const grammar& g;
  const std::vector<std::string>& words;
  const std::vector<int>& columns;

  // The names compared below have to match those in the default grammar; an alternative with
  // another name is read as the empty form.
  const std::string& name(const plain_node& p) const {
    return g.rules[p.rule].alternatives[p.alternative].name;
  }
  word_slot slot(const plain_part& w) const { return {words[w.word], columns[w.word]}; }
  const plain_node& sub(const plain_part& p) const { return *p.phrase; }

  verb_phrase verb_part(const plain_node& p) const {
    if (name(p) == "verb") return tree::verb(slot(p.parts[0]));
    if (name(p) == "verbp") return tree::verbp(slot(p.parts[0]), noun(sub(p.parts[1])));
    return tree::no_verb_phrase();
  }
  noun_complement complement(const plain_node& p) const {
    // The clause is optional: a relcl with one part gets an empty verb phrase, which comp tests
    // for.
    if (name(p) == "relcl")
      return tree::relcl(slot(p.parts[0]),
                         p.parts.size() > 1 ? verb_part(sub(p.parts[1])) : tree::no_verb_phrase());
    if (name(p) == "apos") return tree::apos(slot(p.parts[0]), noun(sub(p.parts[1])));
    return tree::no_complement();
  }
  noun_phrase noun(const plain_node& p) const {
    if (name(p) != "nounp") return tree::no_noun_phrase();
    // Counts on three parts: determiner, head word, complement. An empty determiner or complement
    // must still be a node of its own, or the indexes would shift.
    const plain_node& d = sub(p.parts[0]);
    return tree::nounp(name(d) == "determ" ? tree::determ(slot(d.parts[0])) : tree::no_determiner(),
                       slot(p.parts[1]), complement(sub(p.parts[2])));
  }
};

}  // namespace

bool plain_parses(const lexicon& lex, const std::vector<std::string>& words,
                  const std::vector<int>& columns,
                  const std::function<bool(const sentence&)>& on_parse) {
  const grammar& g = default_grammar();
  const plain_grammar p(g, lex, words);
  const own_tree own{g, words, columns};
  return p.run(0, 0, [&](const std::shared_ptr<const plain_node>& s, std::size_t e) {
    return e == words.size() && on_parse(tree::sent(own.noun(own.sub(s->parts[0])),
                                                    own.verb_part(own.sub(s->parts[1]))));
  });
}

bool plain_draw_tree(canvas& c, const lexicon& lex, int level_height, int top_row,
                     const sentence& s, std::string_view root_label) {
  plain_drawing d{c, lex, level_height};
  const int children = top_row + level_height;
  // The verb part is drawn inside the subject's callback, so if it fails the subject's next case
  // is tried. The root comes last, midway between the two: columns 10 and 25 give 17.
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
    // With a limit of 2, the first two undrawable parses leave their cells on c and the third
    // parse is tried on scratch first; with 0, all are.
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
    // The result needs no check: the same sentence and lexicon lead the search down the same path
    // as on scratch.
    plain_draw_tree(c, lex, 4, 0, s, root_label);
    out.recognised = true;
    out.tree = s;
    return true;
  });
  return out;
}

}  // namespace zv::testing
