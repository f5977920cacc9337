// The plain analysis draws the grammar's parses one after the other, in the
// grammar's depth-first order and with every repeat, until one is drawn; a
// drawing that fails leaves its cells behind. This search leaves exactly the
// same cells, and gives the same tree, without going through the parses one
// by one. What makes that possible:
//
// 1. The screen after a run of drawings holds, in each cell, the last
//    character and the last attribute written there. A drawing that is
//    repeated later in the run therefore counts only at its last place
//    (X Y X leaves what Y X leaves), and a drawing repeated right after
//    itself counts once (X X leaves what X leaves). A repeat that is not
//    adjacent is not merged: A B A is kept as B A, never as A B.
// 2. A failed drawing of a parse draws only its subject's attempts, and only
//    when the subject can be drawn and the verb part cannot (see the tree
//    display); whether each of the two can be drawn follows from the
//    shape and the words' classes, and the attempts depend on the subject
//    alone. So every parse that shares a subject leaves the same cells.
// 3. The parses come grouped by subject: the depth-first search takes one
//    subject, then every verb part over the words left. Each group is one
//    drawing of the subject's attempts (when the subject can be drawn),
//    however many parses it holds, followed, if some verb part of the group
//    can be drawn, by the drawn tree of the first such verb part, which ends
//    the search. The chart counts a group's parses and finds its first
//    drawable verb part, and how many come before it, without listing them.
// 4. Where a grammar test succeeds k times, the whole rest of the search
//    after it runs k times in exactly the same way (walk policy repeat). If
//    the first run finds no drawable parse, neither do the others, and by 1
//    their drawings add nothing: only their parses are counted.
// 5. Subjects that cannot be drawn draw nothing; the walk leaves them out
//    and only counts their groups' parses (the chart gives the count).
//
// Parses that cannot be drawn are drawn up to the limit (10,000) in their
// order, and then the search goes straight to the first drawable parse.
// Counting is what keeps that cut exact. When the limit falls inside one of
// the k copies of point 4, the copies before the cut are whole runs (which
// leave what one run leaves) and the cut copy is a prefix of a run: that
// prefix is drawn again, after the first run, with the remaining allowance
// (phase rerun), since "run then prefix" leaves other cells than the run
// alone. After the cut (phase exhausted) the walk enters only branches that
// hold a subject that can be drawn with a drawable verb part after it, so the
// first subject it reaches gives the answer.
//
// The attempts are not drawn as they come: each is noted with its place in
// the run, under a signature that decides its cells (by 1, only the last
// place of equal attempts counts), and at the end the distinct attempts are
// drawn in the order of their last places, then the drawn tree. All of it
// goes to a buffer of last writes, which is copied to the canvas at the end;
// the canvas receives each changed cell once.
#include "analysis/sentence_search.h"

#include <algorithm>
#include <array>
#include <map>
#include <unordered_map>

#include "analysis/drawing.h"
#include "analysis/grammar_chart.h"
#include "analysis/grammar_walk.h"

namespace zv {
namespace {

// The last character and attribute written to each cell of the window's
// drawing area. A canvas with an area of its own (as large as a whole tree)
// takes the writes as they come instead: the last write to a cell is what
// stays there either way.
class last_writes final : public canvas {
 public:
  explicit last_writes(canvas& target) : area_(drawing_area_of(target)) {
    if (target.own_area()) {
      set_own_area(area_);
      direct_ = &target;
    } else {
      writes_.resize(static_cast<std::size_t>(area_.bottom * area_.right));
    }
  }
  void put_cell_char(int row, int column, uint8_t character) override {
    if (direct_ != nullptr) return direct_->put_cell_char(row, column, character);
    write& w = at(row, column);
    w.character = character;
    w.character_set = true;
  }
  void put_cell_attr(int row, int column, uint8_t attribute) override {
    if (direct_ != nullptr) return direct_->put_cell_attr(row, column, attribute);
    write& w = at(row, column);
    w.attribute = attribute;
    w.attribute_set = true;
  }
  void copy_to(canvas& c) const {
    for (int r = 0; r < area_.bottom && direct_ == nullptr; ++r) {
      for (int col = 0; col < area_.right; ++col) {
        const write& w = writes_[static_cast<std::size_t>(r * area_.right + col)];
        if (w.character_set) c.put_cell_char(r, col, w.character);
        if (w.attribute_set) c.put_cell_attr(r, col, w.attribute);
      }
    }
  }

 private:
  struct write {
    uint8_t character = 0, attribute = 0;
    bool character_set = false, attribute_set = false;
  };
  write& at(int row, int column) {
    return writes_[static_cast<std::size_t>(row * area_.right + column)];
  }

  cell_area area_;
  canvas* direct_ = nullptr;
  std::vector<write> writes_;
};

// The first verb part from a position that can be drawn on the first level,
// and how many verb parts over the same words come before it.
struct first_verb_part {
  parse_count before = 0;
  std::vector<chain_link> chain;
};

struct signature_hash {
  std::size_t operator()(const std::vector<int>& s) const {
    std::size_t h = s.size();
    for (const int v : s) h = h * 1000003u ^ static_cast<std::size_t>(static_cast<unsigned>(v));
    return h;
  }
};

// A subject's attempts and the last place in the run where equal attempts
// come.
struct noted_attempts {
  std::vector<chain_link> subject;
  std::size_t last = 0;
};

class first_drawable : public walk_policy {
 public:
  explicit first_drawable(const end_set& ends) : ends_(ends) {}
  // The branch was entered because it holds a drawable result: the first
  // copy finds it.
  bool repeat(parse_count, function_ref<bool()> body) override { return body(); }
  void left_out(parse_count weight) override { before = add_counts(before, weight); }
  const end_set& ends() const override { return ends_; }
  parse_count before = 0;

 private:
  const end_set& ends_;
};

class search : public walk_policy {
 public:
  search(const grammar_chart& chart, long limit, std::string_view root_label)
      : chart_(chart),
        n_(chart.size()),
        limit_(static_cast<parse_count>(limit < 0 ? 0 : limit)),
        root_label_(root_label),
        parses_after_(chart.positions(), 0),
        any_ends_(chart.positions()),
        drawable_ends_(chart.positions()),
        weights_(walk_weights::none(chart)),
        sentence_end_weights_(walk_weights::none(chart)) {
    std::vector<parse_count> at_end(chart.positions(), 0);
    at_end[n_] = 1;
    sentence_end_weights_ = walk_weights::from(chart, std::move(at_end));
    for (std::size_t j = 0; j <= n_; ++j) {
      parses_after_[j] = sentence_end_weights_.verb_phrase[j];  // verb parts from j to the end
      if (parses_after_[j] > 0) any_ends_.set(j);
      if (chart.verb_part_ends(j).test(n_)) drawable_ends_.set(j);
    }
    weights_ = walk_weights::from(chart, parses_after_);
  }

  analysis_outcome run(canvas& c) {
    last_writes screen(c);
    bottom_ = drawing_area_of(c).bottom;
    if (limit_ == 0) phase_ = phase::exhausted;
    grammar_walk walk(chart_, *this, weights_);
    walk.noun_phrase(0, np_need::subject,
                     [&](std::size_t j) { return on_subject(walk.chain(), j); });
    std::vector<const noted_attempts*> order;
    order.reserve(attempts_.size());
    for (const auto& [signature, noted] : attempts_) order.push_back(&noted);
    std::sort(order.begin(), order.end(),
              [](const noted_attempts* a, const noted_attempts* b) { return a->last < b->last; });
    for (const noted_attempts* a : order) draw_subject_attempts(screen, 4, 0, a->subject);
    if (answer_) {
      drawn_node drawn;
      draw_chain_tree(screen, 4, 0, answer_->subject, answer_->verb_part, root_label_, &drawn);
      outcome_.recognised = true;
      outcome_.tree =
          tree::sent(noun_phrase_of(answer_->subject), verb_phrase_of(answer_->verb_part));
      outcome_.drawn = std::move(drawn);
    }
    screen.copy_to(c);
    outcome_.undrawable_drawn = static_cast<long>(drawn_);
    return outcome_;
  }

  bool repeat(parse_count k, function_ref<bool()> body) override {
    if (k == 1 || phase_ == phase::exhausted) return body();
    const phase entry = phase_;
    const parse_count before = drawn_;
    if (body()) return true;
    if (phase_ == phase::exhausted) return false;
    const parse_count one_run = drawn_ - before;
    if (one_run == 0) return false;
    const parse_count allowance = limit_ - drawn_;
    const parse_count others = mul_counts(k - 1, one_run);
    if (others < allowance) {
      drawn_ += others;
      return false;
    }
    drawn_ += allowance / one_run * one_run;
    if (allowance % one_run != 0) {
      phase_ = phase::rerun;
      body();  // ends when the allowance runs out
    }
    return run_out(entry);
  }

  void left_out(parse_count weight) override {
    if (phase_ == phase::exhausted) return;
    drawn_ = add_counts(drawn_, weight);
    if (drawn_ >= limit_) {
      drawn_ = limit_;
      run_out(phase_);
    }
  }
  bool halted() const override { return aborting_; }
  const end_set& ends() const override {
    return phase_ == phase::exhausted ? drawable_ends_ : any_ends_;
  }

 private:
  enum class phase { normal, rerun, exhausted };

  // The allowance has run out. In a rerun the replayed copy ends here;
  // otherwise the search goes on for the first drawable parse. True stops
  // the walk (up to the repeat that started the rerun).
  bool run_out(phase entry) {
    if (entry == phase::rerun) {
      phase_ = phase::rerun;
      aborting_ = true;
      return true;
    }
    aborting_ = false;
    phase_ = phase::exhausted;
    return false;
  }

  bool on_subject(const std::vector<chain_link>& subject, std::size_t j) {
    if (phase_ == phase::exhausted) return finish(subject, j);
    if (drawable_ends_.test(j)) {  // this group ends the search
      const first_verb_part& v = verb_part_at(j);
      if (v.before > 0) {
        draw_attempts(subject);
        drawn_ = add_counts(drawn_, v.before) >= limit_ ? limit_ : drawn_ + v.before;
      }
      return finish(subject, j);
    }
    draw_attempts(subject);
    drawn_ = add_counts(drawn_, parses_after_[j]);
    if (drawn_ >= limit_) {
      drawn_ = limit_;
      return run_out(phase_);
    }
    return false;
  }

  void draw_attempts(const std::vector<chain_link>& subject) {
    std::vector<int> signature = subject_attempts_signature(4, 0, subject, bottom_);
    if (signature.empty()) return;
    const std::size_t place = places_++;
    auto [at, added] = attempts_.try_emplace(std::move(signature));
    if (added) at->second.subject = subject;
    at->second.last = place;
  }

  bool finish(const std::vector<chain_link>& subject, std::size_t j) {
    answer_ = answer{subject, verb_part_at(j).chain};
    return true;
  }

  const first_verb_part& verb_part_at(std::size_t j) {
    auto found = verb_parts_.find(j);
    if (found != verb_parts_.end()) return found->second;
    first_drawable policy(chart_.single(n_));
    grammar_walk walk(chart_, policy, sentence_end_weights_);
    first_verb_part v;
    walk.verb_phrase(j, drawable_verb_part, [&](std::size_t) {
      v.chain = walk.chain();
      return true;
    });
    v.before = policy.before;
    return verb_parts_.emplace(j, std::move(v)).first->second;
  }

  const grammar_chart& chart_;
  std::size_t n_;
  parse_count limit_;
  std::string_view root_label_;
  std::vector<parse_count> parses_after_;  // verb parts from each position to the end
  end_set any_ends_, drawable_ends_;
  walk_weights weights_, sentence_end_weights_;
  phase phase_ = phase::normal;
  bool aborting_ = false;
  parse_count drawn_ = 0;  // undrawable parses drawn so far
  int bottom_ = drawing_rows;
  std::unordered_map<std::vector<int>, noted_attempts, signature_hash> attempts_;
  std::size_t places_ = 0;
  struct answer {
    std::vector<chain_link> subject, verb_part;
  };
  std::optional<answer> answer_;
  std::map<std::size_t, first_verb_part> verb_parts_;
  analysis_outcome outcome_;
};

}  // namespace

analysis_outcome analyse_words(canvas& c, const lexicon& lex, const std::vector<std::string>& words,
                               const std::vector<int>& columns, std::string_view root_label,
                               long limit) {
  const grammar_chart chart(lex, words, columns);
  return search(chart, limit, root_label).run(c);
}

}  // namespace zv
