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

#include "analysis/drawing.h"

namespace zv {
namespace {

enum class shape : uint8_t { one_leaf, two_leaves, leaf_and_subtree, two_leaves_and_subtree };

enum class det_need : uint8_t { none, determ };
enum class comp_need : uint8_t { none, relcl, apos, relcl_no_clause, any_relcl };

using condition = bool (*)(const class_set& det, const class_set& word);

struct case_rule {
  const char* name;
  det_need det;
  comp_need comp;
  condition holds;
  const char* det_label;   // two-leaf shapes
  const char* word_label;  // the head, or the word of a complement or verb
  const char* node_label;  // nullptr: the case draws a lone leaf (K1-K4)
  uint8_t attribute;
};

bool nominal_head(const class_set&, const class_set& h) { return h.nominal(); }
bool not_nominal_head(const class_set&, const class_set& h) { return !h.nominal(); }
bool modifier_head(const class_set&, const class_set& h) { return h.modifier(); }
bool nominal_head_modifier_det(const class_set& d, const class_set& h) {
  return h.nominal() && d.modifier();
}
bool prepos_det(const class_set& d, const class_set&) { return d.has(word_class::prepos); }
bool adv_det_adv_head(const class_set& d, const class_set& h) {
  return d.has(word_class::adv) && h.has(word_class::adv);
}
bool adv_head(const class_set&, const class_set& h) { return h.has(word_class::adv); }
bool adj_head(const class_set&, const class_set& h) { return h.has(word_class::adj); }
bool adv_head_modifier_det(const class_set& d, const class_set& h) {
  return h.has(word_class::adv) && d.modifier();
}
bool adj_head_adv_det(const class_set& d, const class_set& h) {
  return h.has(word_class::adj) && d.has(word_class::adv);
}
bool modifier_word(const class_set&, const class_set& w) { return w.modifier(); }
bool propio_word(const class_set&, const class_set& w) { return w.has(word_class::propio); }
bool reflexive_word(const class_set&, const class_set& w) { return w.nominal() && w.reflexive(); }
bool nominal_word(const class_set&, const class_set& w) { return w.nominal(); }
bool rel_word(const class_set&, const class_set& w) { return w.has(word_class::rel); }
bool conjunc_word(const class_set&, const class_set& w) { return w.has(word_class::conjunc); }
bool prepos_word(const class_set&, const class_set& w) { return w.has(word_class::prepos); }

constexpr uint8_t red_white = 0x4F, red_yellow = 0x4E, magenta = 0x5E, root_attr = 0x70;

const std::array<case_rule, 9> subject_cases = {{
    {"S1", det_need::none, comp_need::none, not_nominal_head, nullptr, " ??? ", " ? ", red_white},
    {"S2", det_need::none, comp_need::none, nominal_head, nullptr, " NUCL ", " SN ", red_white},
    {"S3", det_need::determ, comp_need::none, nominal_head_modifier_det, " MODIF ", " NUCL ",
     " SN ", red_white},
    {"S4", det_need::determ, comp_need::none, prepos_det, " PREP ", " * ", " COMPL ", red_yellow},
    {"S5", det_need::none, comp_need::relcl, nominal_head, nullptr, " SUBS ", " SN ", red_white},
    {"S6", det_need::none, comp_need::apos, nominal_head, nullptr, " SUBS ", " SN ", red_white},
    {"S7", det_need::determ, comp_need::relcl, modifier_head, " MODIF ", " MODIF ", " SN ",
     red_white},
    {"S8", det_need::determ, comp_need::relcl, nominal_head, " MODIF ", " NUCL ", " SN ",
     red_white},
    {"S9", det_need::determ, comp_need::apos, nominal_head, " MODIF ", " NUCL ", " SN ", red_white},
}};

const std::array<case_rule, 11> object_cases = {{
    {"O1", det_need::none, comp_need::none, nominal_head, nullptr, " SUBS ", " COMPL ", red_yellow},
    {"O2", det_need::determ, comp_need::none, nominal_head_modifier_det, " MODIF ", " SUBS ",
     " COMPL ", red_yellow},
    {"O3", det_need::determ, comp_need::none, prepos_det, " PREP ", " * ", " COMPL ", red_yellow},
    {"O4", det_need::none, comp_need::relcl, nominal_head, nullptr, " SUBS ", " COMPL ", red_white},
    {"O5", det_need::determ, comp_need::relcl, modifier_head, " MODIF ", " MODIF ", " COMPL ",
     red_yellow},
    {"O6", det_need::determ, comp_need::relcl, nominal_head, " MODIF ", " NUCL ", " COMPL ",
     red_yellow},
    {"O7", det_need::determ, comp_need::none, adv_det_adv_head, " ADV ", " ADV ", " COMPL ",
     red_yellow},
    {"O8", det_need::none, comp_need::none, adv_head, nullptr, " ADV ", " COMPL ", red_yellow},
    {"O9", det_need::none, comp_need::none, adj_head, nullptr, " ADJ ", " PN ", red_white},
    {"O10", det_need::determ, comp_need::none, adv_head_modifier_det, " DET ", " ADV ", " COMPL ",
     red_yellow},
    {"O11", det_need::determ, comp_need::none, adj_head_adv_det, " ADV ", " DET ", " COMPL ",
     red_yellow},
}};

const std::array<case_rule, 7> complement_cases = {{
    {"K1", det_need::none, comp_need::relcl_no_clause, modifier_word, nullptr, " COMPL ", nullptr,
     0},
    {"K2", det_need::none, comp_need::relcl_no_clause, propio_word, nullptr, " COMPL ", nullptr, 0},
    {"K3", det_need::none, comp_need::relcl_no_clause, reflexive_word, nullptr, " REFL ", nullptr,
     0},
    {"K4", det_need::none, comp_need::relcl_no_clause, nominal_word, nullptr, " NUCL ", nullptr, 0},
    {"K5", det_need::none, comp_need::any_relcl, rel_word, nullptr, " REL", " CLREL ", magenta},
    {"K6", det_need::none, comp_need::any_relcl, conjunc_word, nullptr, " CONJ ", " CLCONJ ",
     magenta},
    {"K7", det_need::none, comp_need::apos, prepos_word, nullptr, " NEXE ", " SP ", magenta},
}};

const case_rule verb_case{"V1",    det_need::none, comp_need::none, nullptr,
                          nullptr, " VERB ",       " SV ",          red_white};
const case_rule verbp_case{"V2",    det_need::none, comp_need::none, nullptr,
                           nullptr, " VERB ",       " SV ",          red_white};

std::string trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

// What the search can do at each link of a chain: the cases that succeed,
// in table order, and the column every success reports.
// At most as many cases as the longest table (O1-O11) can succeed.
class case_list {
 public:
  void push_back(const case_rule* r) { rules_[size_++] = r; }
  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }
  const case_rule* front() const { return rules_[0]; }
  const case_rule* operator[](std::size_t i) const { return rules_[i]; }

 private:
  std::array<const case_rule*, 11> rules_{};
  std::size_t size_ = 0;
};

struct link_plan {
  case_list cases;
  bool serves = false;  // some case succeeds (S10 and the empty cases included)
  int column = 0;
};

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
  int row(std::size_t k) const { return first_row_ + static_cast<int>(k) * h_; }
  int level_height() const { return h_; }
  const chain_link& link(std::size_t k) const { return chain_[k]; }

 private:
  // Whether link k is drawn by a case with a sub-phrase (the link after it).
  bool sub_serves(std::size_t k) const { return k + 1 < plans_.size() && plans_[k + 1].serves; }

  void plan(std::size_t k, int role) {
    const chain_link& l = chain_[k];
    link_plan& p = plans_[k];
    switch (l.kind) {
      case link_kind::no_noun_phrase:
      case link_kind::nounp:
        plan_noun_phrase(k, role, p);
        break;
      case link_kind::relcl:
      case link_kind::apos:
        plan_complement(k, p);
        break;
      case link_kind::verb:
        p.cases.push_back(&verb_case);
        p.serves = true;
        p.column = l.word.column;
        break;
      case link_kind::verbp:
        if (sub_serves(k)) {
          p.cases.push_back(&verbp_case);
          p.serves = true;
          p.column = (l.word.column + plans_[k + 1].column) / 2;
        }
        break;
      case link_kind::no_verb_phrase:
        if (row(k) == h_) {
          p.serves = true;
          p.column = h_;
        }
        break;
      case link_kind::no_complement:
        break;  // read by its noun phrase's cases
    }
  }

  void plan_noun_phrase(std::size_t k, int role, link_plan& p) {
    const chain_link& l = chain_[k];
    bool matched = false;
    if (l.kind == link_kind::nounp) {
      const link_kind comp = chain_[k + 1].kind;
      const bool leaf_shape = comp == link_kind::no_complement;
      auto consider = [&](const case_rule& r) {
        if ((r.det == det_need::determ) != l.has_det) return;
        const bool comp_ok = (r.comp == comp_need::none && comp == link_kind::no_complement) ||
                             (r.comp == comp_need::relcl && comp == link_kind::relcl) ||
                             (r.comp == comp_need::apos && comp == link_kind::apos);
        if (!comp_ok || !r.holds(l.det.classes, l.word.classes)) return;
        matched = true;
        if (leaf_shape || sub_serves(k)) p.cases.push_back(&r);
      };
      if (role == 0) {
        for (const case_rule& r : subject_cases) consider(r);
      } else {
        for (const case_rule& r : object_cases) consider(r);
      }
      if (!p.cases.empty()) {
        p.serves = true;
        const int h = l.word.column;
        if (leaf_shape) {
          p.column = l.has_det ? (l.det.column + h) / 2 : h;
        } else {
          const int t = plans_[k + 1].column;
          p.column = l.has_det ? (l.det.column + h + t) / 3 : (h + t) / 2;
        }
        return;
      }
    }
    if (!matched && row(k) == h_) {
      p.serves = true;
      p.column = h_;
    }
  }

  void plan_complement(std::size_t k, link_plan& p) {
    const chain_link& l = chain_[k];
    const bool no_clause =
        l.kind == link_kind::relcl && chain_[k + 1].kind == link_kind::no_verb_phrase;
    for (const case_rule& r : complement_cases) {
      const bool fits = (r.comp == comp_need::relcl_no_clause && no_clause) ||
                        (r.comp == comp_need::any_relcl && l.kind == link_kind::relcl) ||
                        (r.comp == comp_need::apos && l.kind == link_kind::apos);
      if (!fits || !r.holds(class_set{}, l.word.classes)) continue;
      if (r.node_label == nullptr) {
        p.cases.push_back(&r);
      } else if (sub_serves(k)) {
        p.cases.push_back(&r);
      }
    }
    if (p.cases.empty()) return;
    p.serves = true;
    p.column = p.cases.front()->node_label == nullptr ? l.word.column
                                                      : (l.word.column + plans_[k + 1].column) / 2;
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
  painter(canvas& c, const chain_plan& plan) : c_(c), plan_(plan) {}

  // The drawing of the first success of link k; its labelled node, if any.
  std::optional<drawn_node> first(std::size_t k, bool labelled) {
    const link_plan& p = plan_.at(k);
    if (p.cases.empty()) return std::nullopt;  // an empty case: nothing drawn
    const case_rule& r = *p.cases.front();
    std::optional<drawn_node> sub;
    if (has_sub(k, r)) sub = first(k + 1, labelled);
    return own(k, r, labelled, std::move(sub));
  }

  // What all the successes of link k, one after the other, leave drawn.
  void all(std::size_t k) {
    if (plan_.row(k) >= drawing_rows) return;  // all of it below the drawing area
    const link_plan& p = plan_.at(k);
    std::size_t last_with_sub = p.cases.size();
    for (std::size_t i = 0; i < p.cases.size(); ++i)
      if (has_sub(k, *p.cases[i])) last_with_sub = i;
    for (std::size_t i = 0; i < p.cases.size(); ++i) {
      if (i == last_with_sub) all(k + 1);
      own(k, *p.cases[i], false, std::nullopt);
    }
  }

 private:
  bool has_sub(std::size_t k, const case_rule& r) const {
    const link_kind kind = plan_.link(k).kind;
    if (kind == link_kind::nounp) return plan_.link(k + 1).kind != link_kind::no_complement;
    if (kind == link_kind::verbp) return true;
    return (kind == link_kind::relcl || kind == link_kind::apos) && r.node_label != nullptr;
  }

  // The case's own cells: links, leaves and node label, in that order.
  std::optional<drawn_node> own(std::size_t k, const case_rule& r, bool labelled,
                                std::optional<drawn_node> sub) {
    const chain_link& l = plan_.link(k);
    const int row = plan_.row(k), h = plan_.level_height(), children = row + h;
    const int column = plan_.at(k).column;
    std::vector<drawn_node> kids;
    if (r.node_label == nullptr) {  // K1-K4: a lone leaf on the complement's row
      draw_leaf(c_, row, l.word.column, r.word_label, l.word.text);
      if (!labelled) return std::nullopt;
      return leaf_node(r.word_label, l.word, row);
    }
    const bool subtree = has_sub(k, r);
    if (!subtree && !l.has_det) {  // one leaf
      draw_link(c_, row, column, row + h / 2, column);
      draw_leaf(c_, row + h / 2, l.word.column, r.word_label, l.word.text);
      if (labelled) kids.push_back(leaf_node(r.word_label, l.word, row + h / 2));
    } else {
      if (l.has_det) draw_link(c_, children, l.det.column, row, column);
      draw_link(c_, children, l.word.column, row, column);
      if (subtree) draw_link(c_, children, plan_.at(k + 1).column, row, column);
      if (l.has_det) draw_leaf(c_, children, l.det.column, r.det_label, l.det.text);
      draw_leaf(c_, children, l.word.column, r.word_label, l.word.text);
      if (labelled) {
        if (l.has_det) kids.push_back(leaf_node(r.det_label, l.det, children));
        kids.push_back(leaf_node(r.word_label, l.word, children));
        if (sub) kids.push_back(std::move(*sub));
      }
    }
    put_centred(c_, row, column, r.node_label, r.attribute);
    if (!labelled) return std::nullopt;
    drawn_node n;
    n.label = trimmed(r.node_label);
    n.attribute = r.attribute;
    n.row = row;
    n.column = column;
    n.children = std::move(kids);
    return n;
  }

  canvas& c_;
  const chain_plan& plan_;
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

bool noun_phrase_case_matches(int role, bool has_det, const class_set& det, const class_set& head,
                              link_kind complement) {
  const comp_need need = complement == link_kind::relcl  ? comp_need::relcl
                         : complement == link_kind::apos ? comp_need::apos
                                                         : comp_need::none;
  auto matches = [&](const case_rule& r) {
    return (r.det == det_need::determ) == has_det && r.comp == need && r.holds(det, head);
  };
  if (role == 0) {
    for (const case_rule& r : subject_cases)
      if (matches(r)) return true;
  } else {
    for (const case_rule& r : object_cases)
      if (matches(r)) return true;
  }
  return false;
}

bool lone_complement_matches(const class_set& w) {
  for (const case_rule& r : complement_cases)
    if (r.comp == comp_need::relcl_no_clause && r.holds(class_set{}, w)) return true;
  return false;
}

bool clause_complement_matches(const class_set& w) {
  for (const case_rule& r : complement_cases)
    if (r.comp == comp_need::any_relcl && r.holds(class_set{}, w)) return true;
  return false;
}

bool apos_complement_matches(const class_set& w) {
  for (const case_rule& r : complement_cases)
    if (r.comp == comp_need::apos && r.holds(class_set{}, w)) return true;
  return false;
}

bool subject_is_drawable(int level_height, int top_row, chain_view subject) {
  return chain_plan(subject, level_height, top_row + level_height, 0).at(0).serves;
}

bool verb_part_is_drawable(int level_height, int top_row, chain_view verb_part) {
  return chain_plan(verb_part, level_height, top_row + level_height, 1).at(0).serves;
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
static std::vector<int> attempts_signature(const chain_plan& plan, std::size_t links) {
  std::vector<int> s;
  for (std::size_t k = 0; k < links && plan.row(k) < drawing_rows; ++k) {
    const chain_link& l = plan.link(k);
    const link_plan& p = plan.at(k);
    s.insert(s.end(), {static_cast<int>(l.kind), l.has_det, l.det.column, l.word.column, p.column,
                       static_cast<int>(p.cases.size())});
    for (std::size_t i = 0; i < p.cases.size(); ++i) {
      const char* name = p.cases[i]->name;
      s.push_back(name[0] * 65536 + name[1] * 256 + name[2]);
    }
    if (k + 1 < links) s.push_back(plan.at(k + 1).column);
  }
  return s;
}

void draw_subject_attempts(canvas& c, int level_height, int top_row, chain_view subject) {
  const chain_plan plan(subject, level_height, top_row + level_height, 0);
  if (plan.at(0).serves) painter(c, plan).all(0);
}

std::vector<int> subject_attempts_signature(int level_height, int top_row, chain_view subject) {
  const chain_plan plan(subject, level_height, top_row + level_height, 0);
  if (!plan.at(0).serves) return {};
  return attempts_signature(plan, subject.size());
}

bool draw_chain_tree(canvas& c, int level_height, int top_row, chain_view subject,
                     chain_view verb_part, std::string_view root_label, drawn_node* drawn) {
  const int children = top_row + level_height;
  const chain_plan s(subject, level_height, children, 0);
  if (!s.at(0).serves) return false;
  const chain_plan v(verb_part, level_height, children, 1);
  if (!v.at(0).serves) {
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
