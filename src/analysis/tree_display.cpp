// The tree display is a search. Each node operation (noun phrase, complement,
// verb phrase) tries its cases in table order; a case whose shape or
// word-class conditions do not hold is passed over, and a case whose
// sub-drawing fails fails itself, so that the next case is tried. When a
// later step fails (the verb part after a drawn subject), the search goes
// back into the most recent operation that still has untried cases: the
// subject is drawn again with its next case, then the verb part again, and
// the cells of the failed attempts stay.
//
// The code does not run that search step by step; it draws what the search
// leaves, which follows from these facts:
//  - A case draws only after its sub-drawing has succeeded (subtree first,
//    then links, leaves and label), so an operation that fails draws nothing.
//    Only the verb part can fail after a success (the subject's), and the
//    verb part draws nothing when it fails.
//  - A case's sub-drawing is the same for every case of a node, and all the
//    cases of a node that can succeed have the same shape, so every success
//    of an operation reports the same column (below the first level no
//    row equals level_height, so no empty-phrase case mixes in).
//  - Word-class conditions are tests that may hold several times (a word
//    listed twice); taking each once leaves the same screen, because drawing
//    the same attempts twice in a row leaves the same cells as drawing them
//    once.
//  - The screen after a run of drawings keeps, for each cell, the last
//    character and the last attribute written to it. So a run in which a
//    part X recurs equals the run with only the last occurrence of X kept
//    (X Y X leaves what Y X leaves).
// When the verb part succeeds, the search ends at the subject's first
// success: the first case that can succeed, drawn after its sub-phrase's own
// first success. When the verb part fails, the subject goes through all its
// successes; node by node that is each succeeding case's own drawing after the
// full run of its sub-phrase, and keeping only the last run of the (shared)
// sub-phrase gives: the earlier cases' own drawings, the sub-phrase's full
// run, then the last case's own drawing.
//
// Case S10 (nothing drawn, column level_height) serves the subject only when
// the subject is empty or when none of S1-S9 matches its shape and
// conditions; a subject whose matching case cannot draw its complement
// fails. The object table's last case follows the same rule; it serves only
// on the first level, where objects never are.
#include "analysis/tree_display.h"

#include <array>
#include <optional>

#include "analysis/display_cases.h"
#include "analysis/drawing.h"

namespace zv {
namespace {

constexpr uint8_t root_attr = 0x70;

std::string trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

// The cases of a link that succeed, in table order. At most as many as the
// longest table holds.
class case_list {
 public:
  void push_back(const display_case* c) { cases_[size_++] = c; }
  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }
  const display_case& front() const { return *cases_[0]; }
  const display_case& operator[](std::size_t i) const { return *cases_[i]; }

 private:
  std::array<const display_case*, most_cases> cases_{};
  std::size_t size_ = 0;
};

// Where the cells of a link's drawing go; every case of the link that
// succeeds has the same shape, so one layout serves them all.
struct link_layout {
  shape form = shape::one_leaf;
  int row = 0;          // the node label's row
  int column = 0;       // the node column, which the parent links to
  int leaf_row = 0;     // the row of the leaves and of the sub-phrase's node
  int word_column = 0;  // the head, or the word of a complement or verb
  int det_column = 0;   // shapes with a determiner
  int sub_column = 0;   // shapes with a subtree: the sub-phrase's node column
};

link_layout layout_of(shape form, int row, int level_height, const chain_link& l, int sub_column) {
  link_layout g{form, row, 0, row + level_height, l.word.column, l.det.column, sub_column};
  switch (form) {
    case shape::lone_leaf:
      g.column = l.word.column;
      g.leaf_row = row;
      break;
    case shape::one_leaf:
      g.column = l.word.column;
      g.leaf_row = row + level_height / 2;
      break;
    case shape::two_leaves:
      g.column = (l.det.column + l.word.column) / 2;
      break;
    case shape::leaf_and_subtree:
      g.column = (l.word.column + sub_column) / 2;
      break;
    case shape::two_leaves_and_subtree:
      g.column = (l.det.column + l.word.column + sub_column) / 3;
      break;
  }
  return g;
}

// What the search can do at one link: fail, take the empty case (nothing
// drawn, on the first level only), or draw one of its succeeding cases.
enum class link_outcome : uint8_t { fails, empty_case, drawn };

struct link_plan {
  link_outcome outcome = link_outcome::fails;
  case_list cases;     // drawn: the succeeding cases
  link_layout layout;  // drawn: where they put their cells
  int column = 0;      // the column every success reports
};

// The plan of every link of a chain, computed once from the last link up
// (a case with a subtree needs the plan of the link below it).
class chain_plan {
 public:
  // `role` is the role of the chain's first link when it is a noun phrase.
  chain_plan(chain_view chain, int level_height, int first_row, int role)
      : chain_(chain), h_(level_height), first_row_(first_row), plans_(chain.size()) {
    // Only the first link can be a subject; every later noun phrase is an
    // object (of an apos or a verbp).
    for (std::size_t k = chain.size(); k-- > 0;) plan(k, k == 0 ? role : 1);
  }

  const link_plan& at(std::size_t k) const { return plans_[k]; }
  bool succeeds(std::size_t k) const { return plans_[k].outcome != link_outcome::fails; }
  int row(std::size_t k) const { return first_row_ + static_cast<int>(k) * h_; }
  const chain_link& link(std::size_t k) const { return chain_[k]; }

 private:
  bool sub_succeeds(std::size_t k) const { return k + 1 < plans_.size() && succeeds(k + 1); }

  // A case of link k that holds succeeds unless its subtree cannot be drawn.
  void consider(std::size_t k, const display_case& c, const class_set& det) {
    if (!c.holds(det, chain_[k].word.classes)) return;
    if (has_subtree(c.form) && !sub_succeeds(k)) return;
    plans_[k].cases.push_back(&c);
  }

  void plan(std::size_t k, int role) {
    const chain_link& l = chain_[k];
    link_plan& p = plans_[k];
    bool some_case_fits = false;  // by shape and conditions, subtree aside
    switch (l.kind) {
      case link_kind::nounp: {
        const link_kind comp = chain_[k + 1].kind;
        const part_need part = comp == link_kind::relcl  ? part_need::relcl
                               : comp == link_kind::apos ? part_need::apos
                                                         : part_need::none;
        for (const display_case& c : role == 0 ? subject_cases() : object_cases()) {
          if (has_determiner(c.form) != l.has_det || c.part != part) continue;
          if (c.holds(l.det.classes, l.word.classes)) some_case_fits = true;
          consider(k, c, l.det.classes);
        }
        break;
      }
      case link_kind::relcl:
      case link_kind::apos: {
        const bool no_clause =
            l.kind == link_kind::relcl && chain_[k + 1].kind == link_kind::no_verb_phrase;
        for (const display_case& c : complement_cases()) {
          const bool fits = (c.part == part_need::relcl_no_clause && no_clause) ||
                            (c.part == part_need::any_relcl && l.kind == link_kind::relcl) ||
                            (c.part == part_need::apos && l.kind == link_kind::apos);
          if (fits) consider(k, c, class_set{});
        }
        some_case_fits = true;  // a complement has no empty case to fall back on
        break;
      }
      case link_kind::verb:
      case link_kind::verbp:
        for (const display_case& c : verb_cases())
          if (has_subtree(c.form) == (l.kind == link_kind::verbp)) consider(k, c, class_set{});
        some_case_fits = true;
        break;
      case link_kind::no_noun_phrase:
      case link_kind::no_verb_phrase:
        break;
      case link_kind::no_complement:
        return;  // read by its noun phrase's cases
    }
    if (!p.cases.empty()) {
      const int sub = has_subtree(p.cases.front().form) ? plans_[k + 1].column : 0;
      p.outcome = link_outcome::drawn;
      p.layout = layout_of(p.cases.front().form, row(k), h_, l, sub);
      p.column = p.layout.column;
    } else if (!some_case_fits && row(k) == h_) {
      // The empty case (S10, O12, V3): nothing drawn, the column is the
      // level height.
      p.outcome = link_outcome::empty_case;
      p.column = h_;
    }
  }

  chain_view chain_;
  int h_;
  int first_row_;
  std::vector<link_plan> plans_;
};

drawn_node leaf_node(std::string_view label, const chain_word& w, int row) {
  drawn_node n;
  n.label = trimmed(label);
  n.attribute = leaf_label_attr;
  n.row = row;
  n.column = w.column;
  n.leaf = true;
  n.word = std::string(w.text);
  return n;
}

class painter {
 public:
  painter(canvas& c, const chain_plan& plan)
      : c_(c), plan_(plan), bottom_(drawing_area_of(c).bottom) {}

  // The drawing of the first success of link k; its labelled node, if any.
  std::optional<drawn_node> first(std::size_t k, bool labelled) {
    const link_plan& p = plan_.at(k);
    if (p.outcome != link_outcome::drawn) return std::nullopt;  // the empty case
    std::optional<drawn_node> sub;
    if (has_subtree(p.layout.form)) sub = first(k + 1, labelled);
    return own(k, p.cases.front(), labelled, std::move(sub));
  }

  // What all the successes of link k, one after the other, leave drawn.
  void all(std::size_t k) {
    if (plan_.row(k) >= bottom_) return;  // all of it below the drawing area
    const link_plan& p = plan_.at(k);
    if (p.outcome != link_outcome::drawn) return;
    std::size_t last_with_sub = p.cases.size();
    for (std::size_t i = 0; i < p.cases.size(); ++i)
      if (has_subtree(p.cases[i].form)) last_with_sub = i;
    for (std::size_t i = 0; i < p.cases.size(); ++i) {
      if (i == last_with_sub) all(k + 1);
      own(k, p.cases[i], false, std::nullopt);
    }
  }

 private:
  // The case's own cells, from the link's layout: links, leaves and node
  // label, in that order.
  std::optional<drawn_node> own(std::size_t k, const display_case& c, bool labelled,
                                std::optional<drawn_node> sub) {
    const chain_link& l = plan_.link(k);
    const link_layout& g = plan_.at(k).layout;
    if (g.form == shape::lone_leaf) {
      draw_leaf(c_, g.leaf_row, g.word_column, c.word_label, l.word.text);
      if (!labelled) return std::nullopt;
      return leaf_node(c.word_label, l.word, g.leaf_row);
    }
    if (g.form == shape::one_leaf) {
      draw_link(c_, g.row, g.column, g.leaf_row, g.column);
    } else {
      if (has_determiner(g.form)) draw_link(c_, g.leaf_row, g.det_column, g.row, g.column);
      draw_link(c_, g.leaf_row, g.word_column, g.row, g.column);
      if (has_subtree(g.form)) draw_link(c_, g.leaf_row, g.sub_column, g.row, g.column);
      if (has_determiner(g.form)) draw_leaf(c_, g.leaf_row, g.det_column, c.det_label, l.det.text);
    }
    draw_leaf(c_, g.leaf_row, g.word_column, c.word_label, l.word.text);
    put_centred(c_, g.row, g.column, c.node_label, c.attribute);
    if (!labelled) return std::nullopt;
    drawn_node n;
    n.label = trimmed(c.node_label);
    n.attribute = c.attribute;
    n.row = g.row;
    n.column = g.column;
    if (has_determiner(g.form)) n.children.push_back(leaf_node(c.det_label, l.det, g.leaf_row));
    n.children.push_back(leaf_node(c.word_label, l.word, g.leaf_row));
    if (sub) n.children.push_back(std::move(*sub));
    return n;
  }

  canvas& c_;
  const chain_plan& plan_;
  int bottom_;
};

struct tree_chains {
  std::vector<chain_link> subject, verb_part;
};

tree_chains chains_of(const lexicon& lex, const sentence& s) {
  tree_chains t;
  append_chain(t.subject, lex, s.subject);
  append_chain(t.verb_part, lex, s.verb_part);
  return t;
}

}  // namespace

bool subject_is_drawable(int level_height, int top_row, chain_view subject) {
  return chain_plan(subject, level_height, top_row + level_height, 0).succeeds(0);
}

bool verb_part_is_drawable(int level_height, int top_row, chain_view verb_part) {
  return chain_plan(verb_part, level_height, top_row + level_height, 1).succeeds(0);
}

bool chain_tree_is_drawable(int level_height, int top_row, chain_view subject,
                            chain_view verb_part) {
  return subject_is_drawable(level_height, top_row, subject) &&
         verb_part_is_drawable(level_height, top_row, verb_part);
}

// What decides the cells that the attempts draw: the links down to the last
// row of the drawing area, each with its succeeding cases, its column and
// its words' columns (a word's column tells which word it is), and the
// column of the first link below.
static std::vector<int> attempts_signature(const chain_plan& plan, std::size_t links, int bottom) {
  std::vector<int> s;
  for (std::size_t k = 0; k < links && plan.row(k) < bottom; ++k) {
    const chain_link& l = plan.link(k);
    const link_plan& p = plan.at(k);
    s.insert(s.end(), {static_cast<int>(l.kind), l.has_det, l.det.column, l.word.column, p.column,
                       static_cast<int>(p.cases.size())});
    for (std::size_t i = 0; i < p.cases.size(); ++i) {
      int name = 0;
      for (const char ch : p.cases[i].name) name = name * 256 + ch;
      s.push_back(name);
    }
    if (k + 1 < links) s.push_back(plan.at(k + 1).column);
  }
  return s;
}

void draw_subject_attempts(canvas& c, int level_height, int top_row, chain_view subject) {
  const chain_plan plan(subject, level_height, top_row + level_height, 0);
  if (plan.succeeds(0)) painter(c, plan).all(0);
}

std::vector<int> subject_attempts_signature(int level_height, int top_row, chain_view subject,
                                            int bottom) {
  const chain_plan plan(subject, level_height, top_row + level_height, 0);
  if (!plan.succeeds(0)) return {};
  return attempts_signature(plan, subject.size(), bottom);
}

bool draw_chain_tree(canvas& c, int level_height, int top_row, chain_view subject,
                     chain_view verb_part, std::string_view root_label, drawn_node* drawn) {
  const int children = top_row + level_height;
  const chain_plan s(subject, level_height, children, 0);
  if (!s.succeeds(0)) return false;
  const chain_plan v(verb_part, level_height, children, 1);
  if (!v.succeeds(0)) {
    painter(c, s).all(0);
    return false;
  }
  auto subject_node = painter(c, s).first(0, drawn != nullptr);
  auto verb_node = painter(c, v).first(0, drawn != nullptr);
  const int sc = s.at(0).column, vc = v.at(0).column, root = (sc + vc) / 2;
  draw_link(c, top_row, root, children, sc);
  draw_link(c, top_row, root, children, vc);
  put_centred(c, top_row, root, root_label, root_attr);
  if (drawn != nullptr) {
    *drawn = drawn_node{};
    drawn->label = trimmed(root_label);
    drawn->attribute = root_attr;
    drawn->row = top_row;
    drawn->column = root;
    if (subject_node) drawn->children.push_back(std::move(*subject_node));
    if (verb_node) drawn->children.push_back(std::move(*verb_node));
  }
  return true;
}

bool draw_tree(canvas& c, const lexicon& lex, int level_height, int top_row, const sentence& s,
               std::string_view root_label, drawn_node* drawn) {
  const tree_chains t = chains_of(lex, s);
  return draw_chain_tree(c, level_height, top_row, t.subject, t.verb_part, root_label, drawn);
}

bool tree_is_drawable(const lexicon& lex, const sentence& s) {
  const tree_chains t = chains_of(lex, s);
  return chain_tree_is_drawable(4, 0, t.subject, t.verb_part);
}

}  // namespace zv
