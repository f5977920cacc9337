// The reader goes through the text once, building the rules with their
// items and noting every name an item or a test refers to; the names are
// resolved once the whole text is read (a rule may be used before it is
// written), and then the grammar as a whole is checked. A syntax error ends
// the reading (what follows it would mostly be noise); the other errors are
// all gathered.
#include "analysis/grammar_file.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <utility>

#include "toolkit/cp437.h"

namespace zv {
namespace {

// The casts matter where char is signed: a code page 437 letter above 0x7F would reach isalpha as
// a negative value, which is undefined behaviour.
bool is_name_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool is_name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
// The carriage return counts as a blank, so a line that ends in CR LF does not leave a CR at the
// end of a list's last word. The line feed is left out because it ends a word list.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// These words cannot name anything that is defined, which is what lets an alternative end without
// a closing sign: read_alternative stops at the first of them.
bool is_keyword(std::string_view w) {
  return w == "rule" || w == "list" || w == "suffix" || w == "label" || w == "colour";
}

// Thrown by reader::fail from any depth of the reading and caught in read_grammar, so the reading
// functions need no error returns.
struct syntax_failure {
  grammar_error error;
};

// A name that an item or a test atom refers to, resolved after reading.
struct rule_ref {
  // Indices instead of pointers, because the vectors of rules, alternatives and items still grow,
  // and move their elements, after the reference is noted.
  std::size_t rule, alternative, item;
  std::string name;
  text_place at;
};
struct atom_ref {
  std::size_t test, factor, atom;
  std::string name;
  text_place at;
};

// A recursive descent reader with one cursor. It fills the grammar it is given and keeps only a
// view of the text, so both must outlive it.
class reader {
 public:
  reader(std::string_view text, grammar& g) : text_(text), g_(g) {}

  void read_all() {
    for (;;) {
      skip_space();
      if (done()) return;
      const text_place at = place();
      const std::string word = name_here();
      if (word == "rule") {
        read_rule(at);
      } else if (word == "list" || word == "suffix") {
        read_word_line(word == "list" ? g_.lists : g_.suffixes, word, at);
      } else if (word.empty()) {
        fail(at, "expected 'rule', 'list' or 'suffix', found " + shown_here());
      } else {
        fail(at, "expected 'rule', 'list' or 'suffix', found '" + word + "'");
      }
    }
  }

  std::vector<rule_ref> rule_refs;
  std::vector<atom_ref> atom_refs;

 private:
  bool done() const { return pos_ >= text_.size(); }
  // Gives a zero character past the end, so callers can compare the next characters without
  // testing for the end first.
  char peek(std::size_t ahead = 0) const {
    return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0';
  }
  text_place place() const { return {line_, column_}; }
  // Needs a character at the cursor. Position, line and column move together here; code that goes
  // back to an earlier place must restore all three, or later errors would point to the wrong
  // place.
  void advance() {
    if (text_[pos_] == '\n') {
      ++line_;
      column_ = 1;
    } else {
      ++column_;
    }
    ++pos_;
  }
  [[noreturn]] void fail(text_place at, std::string message) {
    throw syntax_failure{{at, std::move(message)}};
  }
  std::string shown_here() const {
    if (done()) return "the end of the file";
    if (peek() == '\n') return "the end of the line";
    return "'" + std::string(1, peek()) + "'";
  }

  // Blanks, line breaks and comments.
  void skip_space() {
    while (!done()) {
      if (is_blank(peek()) || peek() == '\n') {
        advance();
      } else if (peek() == '#') {
        while (!done() && peek() != '\n') advance();
      } else {
        return;
      }
    }
  }

  // The name at the cursor (taken), or "" when none starts here.
  std::string name_here() {
    std::string out;
    if (done() || !is_name_start(peek())) return out;
    while (!done() && is_name_char(peek())) {
      out += peek();
      advance();
    }
    return out;
  }

  // The place is taken after the blanks are skipped, so that an error points to the offending word
  // and not to the gap before it.
  std::string expect_name(std::string_view what) {
    skip_space();
    const text_place at = place();
    std::string n = name_here();
    if (n.empty()) fail(at, "expected " + std::string(what) + ", found " + shown_here());
    if (is_keyword(n)) fail(at, "'" + n + "' is a word of the language and cannot be a name");
    return n;
  }

  // Only a quote or a backslash can be escaped; before any other character the backslash stays in
  // the text, so \n gives two characters. A text cannot run over a line end, and one that does is
  // reported at its opening quote.
  std::string expect_string() {
    skip_space();
    const text_place at = place();
    if (peek() != '"') fail(at, "expected a text in double quotes, found " + shown_here());
    advance();
    std::string out;
    for (;;) {
      if (done() || peek() == '\n') fail(at, "the text in double quotes is not closed");
      char c = peek();
      advance();
      if (c == '"') return out;
      if (c == '\\' && (peek() == '"' || peek() == '\\')) {
        c = peek();
        advance();
      }
      out += c;
    }
  }

  uint8_t expect_colour() {
    skip_space();
    const text_place at = place();
    std::string digits;
    if (peek() == '0' && (peek(1) == 'x' || peek(1) == 'X')) {
      advance();
      advance();
      // Stops at three digits, one more than is allowed: that is enough to tell that 0x123 is too
      // long, and stoul below never gets more than two digits.
      while (!done() && std::isxdigit(static_cast<unsigned char>(peek())) && digits.size() < 3) {
        digits += peek();
        advance();
      }
    }
    // Also reached when the 0x prefix is missing, since no digits are gathered then.
    if (digits.empty() || digits.size() > 2)
      fail(at, "expected a colour as an attribute byte such as 0x4F");
    // For 0x4F this gives 79, which is within the limit of 127; 0x80 gives 128 and is refused.
    const unsigned long value = std::stoul(digits, nullptr, 16);
    if (value > 0x7F)
      fail(at,
           "colour 0x" + digits +
               " is not in the screen's palette (0x00 to 0x7F: background 0-7, foreground 0-F)");
    return static_cast<uint8_t>(value);
  }

  void expect(char c, std::string_view what) {
    skip_space();
    if (peek() != c) fail(place(), "expected " + std::string(what) + ", found " + shown_here());
    advance();
  }

  // The label and colour options may come in either order, and a repeated one replaces the earlier
  // value. Without a label the rule's own name is shown.
  void read_rule(text_place at) {
    grammar::rule_def r;
    r.at = at;
    r.name = expect_name("the rule's name");
    r.label = r.name;
    for (;;) {
      skip_space();
      const std::size_t mark = pos_;
      const int line = line_, column = column_;
      const std::string option = name_here();
      if (option == "label") {
        r.label = expect_string();
      } else if (option == "colour") {
        r.colour = expect_colour();
      } else {
        // The name just read was no option, or there was none: go back to it, so that the test for
        // '=' reports it at its own place.
        pos_ = mark;
        line_ = line;
        column_ = column;
        break;
      }
    }
    skip_space();
    // The sign => starts with the same character but names a node, so it is not accepted as the
    // start of the alternatives.
    if (peek() != '=' || peek(1) == '>')
      fail(place(), "expected '=' before the rule's first alternative, found " + shown_here());
    advance();
    // The rule is stored before its alternatives are read, so that references noted in them can
    // carry its final index.
    const std::size_t index = g_.rules.size();
    g_.rules.push_back(std::move(r));
    for (;;) {
      read_alternative(index);
      skip_space();
      if (peek() != '|') return;
      advance();
    }
  }

  void read_alternative(std::size_t rule) {
    // This reference holds only because no rule is added to g_.rules while an alternative is being
    // read.
    grammar::rule_def& r = g_.rules[rule];
    skip_space();
    grammar::alternative a;
    a.at = place();
    a.name = r.name;
    const std::size_t alt_index = r.alternatives.size();
    for (;;) {
      skip_space();
      const text_place at = place();
      // An alternative may end with no items at all, as after a trailing '|'. It is kept, and
      // check_shape then counts its rule as one that can be empty.
      if (done() || peek() == '|') break;
      if (peek() == '=' && peek(1) == '>') {
        advance();
        advance();
        a.name = expect_name("the name of the alternative's node after '=>'");
        break;
      }
      grammar::item it;
      it.at = at;
      if (peek() == '<') {
        advance();
        it.what = grammar::item::kind::word;
        it.test = read_test();
        read_leaf_label(it);
      } else if (peek() == '"') {
        it.what = grammar::item::kind::word;
        // A literal word becomes a test of its own, with one factor of one atom, so the rest of
        // the code handles it like any test written in angle brackets.
        word_test_def t;
        word_test_def::atom lit;
        lit.what = word_test_def::atom::kind::literal;
        lit.literal = expect_string();
        lit.took = "\"" + lit.literal + "\"";
        t.factors.push_back({lit});
        it.test = g_.tests.size();
        g_.tests.push_back(std::move(t));
        read_leaf_label(it);
      } else if (peek() == '@') {
        advance();
        const std::string look = name_here();
        if (look == "more") {
          it.what = grammar::item::kind::more;
        } else if (look == "end") {
          it.what = grammar::item::kind::end;
        } else {
          fail(at, "unknown look-ahead '@" + look + "' (known: @more, @end)");
        }
      } else if (is_name_start(peek())) {
        const std::size_t mark = pos_;
        const int line = line_, column = column_;
        const std::string n = name_here();
        // A keyword ends the alternative and is put back, because read_all must find it again to
        // start the next definition.
        if (is_keyword(n)) {  // the next definition starts
          pos_ = mark;
          line_ = line;
          column_ = column;
          break;
        }
        it.what = grammar::item::kind::rule;
        // The item is pushed only after this, so the current number of items is the index it will
        // get. Its rule number stays at 0 until checker::resolve fills it in.
        rule_refs.push_back({rule, alt_index, a.items.size(), n, at});
      } else {
        fail(at,
             "expected a rule, a word test <...>, a word in quotes, @more, @end, '|' or "
             "'=>', found " +
                 shown_here());
      }
      a.items.push_back(std::move(it));
    }
    r.alternatives.push_back(std::move(a));
  }

  void read_leaf_label(grammar::item& it) {
    // No blanks are skipped before the colon: it must touch the closing bracket or quote. After a
    // gap, read_alternative would meet the colon as an item and refuse it.
    if (peek() != ':') return;
    advance();
    it.leaf_label = expect_string();
  }

  // After '<': factors separated by '|', atoms by '&', up to '>'.
  std::size_t read_test() {
    // The test's place is taken first, so that the atoms' references can name it. For <a & b | c>
    // the noted factor and atom numbers are 0,0 for a, 0,1 for b and 1,0 for c.
    const std::size_t index = g_.tests.size();
    g_.tests.emplace_back();
    for (;;) {
      std::vector<word_test_def::atom> factor;
      for (;;) {
        skip_space();
        const text_place at = place();
        word_test_def::atom a;
        if (peek() == '"') {
          a.what = word_test_def::atom::kind::literal;
          a.literal = expect_string();
          a.took = "\"" + a.literal + "\"";
        } else {
          const std::string n = name_here();
          if (n.empty()) fail(at, "expected a word test name, found " + shown_here());
          atom_refs.push_back({index, g_.tests[index].factors.size(), factor.size(), n, at});
        }
        factor.push_back(std::move(a));
        skip_space();
        if (peek() != '&') break;
        advance();
      }
      g_.tests[index].factors.push_back(std::move(factor));
      if (peek() == '>') {
        advance();
        return index;
      }
      if (peek() != '|')
        fail(place(), "expected '|', '&' or '>' in the word test, found " + shown_here());
      advance();
    }
  }

  // list NAME = words... up to the end of the line.
  void read_word_line(std::vector<grammar::word_list>& into, const std::string& what,
                      text_place at) {
    const std::string n = expect_name("the " + what + "'s name");
    expect('=', "'=' after the " + what + "'s name");
    grammar::word_list* target = nullptr;
    // A second line with the same name adds its words to the first one's list, which keeps the
    // place of its first line.
    for (grammar::word_list& l : into)
      if (l.name == n) target = &l;
    if (target == nullptr) {
      into.push_back({n, {}, at});
      target = &into.back();
    }
    // Words here are split at blanks only and may hold any other character. A '#' opens a comment
    // only where a word would start, so ab#c is one word.
    for (;;) {
      while (!done() && is_blank(peek())) advance();
      if (done() || peek() == '\n' || peek() == '#') break;
      std::string w;
      while (!done() && !is_blank(peek()) && peek() != '\n') {
        w += peek();
        advance();
      }
      target->words.push_back(std::move(w));
    }
    if (target->words.empty()) fail(at, "the " + what + " '" + n + "' has no words");
  }

  std::string_view text_;
  grammar& g_;
  std::size_t pos_ = 0;
  int line_ = 1, column_ = 1;
};

bool before(const text_place& a, const text_place& b) {
  return a.line != b.line ? a.line < b.line : a.column < b.column;
}

// Works on the finished rules and the references that the reader noted. resolve must come first,
// since check_shape follows the rule numbers it fills in. Errors are appended and the work goes
// on, so one run reports many of them.
class checker {
 public:
  checker(grammar& g, std::vector<grammar_error>& errors) : g_(g), errors_(errors) {}

  void resolve(const reader& r) {
    std::map<std::string, std::size_t, std::less<>> rules;
    for (std::size_t k = 0; k < g_.rules.size(); ++k) {
      // emplace keeps the first rule of a name, so the message can give its line, and references
      // go to that first rule.
      const auto [at, added] = rules.emplace(g_.rules[k].name, k);
      if (!added)
        error(g_.rules[k].at, "rule '" + g_.rules[k].name + "' is defined twice (first on line " +
                                  std::to_string(g_.rules[at->second].at.line) + ")");
    }
    for (const auto* lists : {&g_.lists, &g_.suffixes})
      for (const grammar::word_list& l : *lists) {
        if (rules.contains(l.name))
          error(l.at, "'" + l.name + "' names both a rule and a word list");
        // An atom's name is looked up among the classes, nominal and modifier before the lists, so
        // a list with such a name could never be reached by a test.
        if (class_from_name(l.name) || l.name == "nominal" || l.name == "modifier")
          error(l.at, "'" + l.name + "' is a word class and cannot name a word list");
      }
    // Lists are looked up before suffix tests, so a shared name would always mean the list.
    for (const grammar::word_list& l : g_.lists)
      for (const grammar::word_list& s : g_.suffixes)
        if (l.name == s.name) error(s.at, "'" + s.name + "' names both a list and a suffix test");
    for (auto* lists : {&g_.lists, &g_.suffixes})
      for (grammar::word_list& l : *lists) {
        // atom_times looks words up in a list with a binary search, which needs them sorted.
        std::sort(l.words.begin(), l.words.end());
        l.words.erase(std::unique(l.words.begin(), l.words.end()), l.words.end());
      }

    for (const rule_ref& ref : r.rule_refs) {
      const auto found = rules.find(ref.name);
      if (found == rules.end()) {
        // The name may be a word test written without its brackets: for a bare sust the message
        // adds that a word test is written <sust>.
        const bool is_test = class_from_name(ref.name) || ref.name == "nominal" ||
                             ref.name == "modifier" || list_index(g_.lists, ref.name) ||
                             list_index(g_.suffixes, ref.name);
        error(ref.at, "rule '" + ref.name + "' is not defined" +
                          (is_test ? " (a word test is written <" + ref.name + ">)" : ""));
        continue;
      }
      g_.rules[ref.rule].alternatives[ref.alternative].items[ref.item].rule = found->second;
    }
    for (const atom_ref& ref : r.atom_refs) {
      word_test_def::atom& a = g_.tests[ref.test].factors[ref.factor][ref.atom];
      using k = word_test_def::atom::kind;
      // What a success reports for a list or suffix test. For classes, nominal and modifier,
      // add_first_atom reports the class name instead.
      a.took = ref.name;
      if (const auto c = class_from_name(ref.name)) {
        a.what = k::word_class;
        a.cls = *c;
      } else if (ref.name == "nominal") {
        a.what = k::nominal;
      } else if (ref.name == "modifier") {
        a.what = k::modifier;
      } else if (const auto l = list_index(g_.lists, ref.name)) {
        a.what = k::list;
        a.index = *l;
      } else if (const auto s = list_index(g_.suffixes, ref.name)) {
        a.what = k::suffix;
        a.index = *s;
      } else {
        error(ref.at, "unknown word test '" + ref.name +
                          "' (a word class, nominal, modifier, a list or a suffix test)");
      }
    }
  }

  // Which rules can take no word, then the calls a rule makes at its own
  // start: a cycle there is a rule that can come back to itself without
  // taking a word.
  void check_shape() {
    const std::size_t n = g_.rules.size();
    // Finds the rules that can be empty by repeating until nothing changes. A flag only goes from
    // false to true, so this ends. With a = b and b = @end, the first pass marks only b, the
    // second marks a, and the third changes nothing.
    bool changed = true;
    while (changed) {
      changed = false;
      for (grammar::rule_def& r : g_.rules) {
        if (r.can_be_empty) continue;
        for (const grammar::alternative& a : r.alternatives)
          if (std::all_of(a.items.begin(), a.items.end(),
                          [&](const grammar::item& it) { return takes_nothing(it); })) {
            r.can_be_empty = true;
            changed = true;
            break;
          }
      }
    }
    // The flags must be final before the visits, because they decide how far into an alternative a
    // rule can get without taking a word. Visiting from every rule puts also the unreached ones in
    // start_order.
    state_.assign(n, 0);
    for (std::size_t k = 0; k < n; ++k) visit(k);

    std::vector<bool> reached(n, false);
    // Rule 0 is looked up without a test, so the grammar must have at least one rule; read_grammar
    // returns earlier when it has none. Here all items of an alternative are followed, not only
    // those at its start.
    std::vector<std::size_t> todo = {0};
    if (n > 0) reached[0] = true;
    while (!todo.empty()) {
      const std::size_t k = todo.back();
      todo.pop_back();
      for (const grammar::alternative& a : g_.rules[k].alternatives)
        for (const grammar::item& it : a.items)
          if (it.what == grammar::item::kind::rule && !reached[it.rule]) {
            reached[it.rule] = true;
            todo.push_back(it.rule);
          }
    }
    for (std::size_t k = 1; k < n; ++k)
      if (!reached[k])
        error(g_.rules[k].at, "rule '" + g_.rules[k].name + "' is not reached from the sentence '" +
                                  g_.rules[0].name + "' (the first rule)");
  }

  void error(text_place at, std::string message) { errors_.push_back({at, std::move(message)}); }

 private:
  static std::optional<std::size_t> list_index(const std::vector<grammar::word_list>& lists,
                                               std::string_view name) {
    for (std::size_t k = 0; k < lists.size(); ++k)
      if (lists[k].name == name) return k;
    return std::nullopt;
  }

  // A word item takes exactly one word, a rule may take none if it is marked so, and the
  // look-aheads @more and @end take nothing.
  bool takes_nothing(const grammar::item& it) const {
    switch (it.what) {
      case grammar::item::kind::word:
        return false;
      case grammar::item::kind::rule:
        return g_.rules[it.rule].can_be_empty;
      default:
        return true;
    }
  }

  // Depth first over the calls at a rule's start; state 1 is on the path.
  void visit(std::size_t k) {
    // State 0 is not visited yet and 2 is finished. Callers test for state 1 themselves, to report
    // the cycle instead of going round it again.
    if (state_[k] != 0) return;
    state_[k] = 1;
    path_.push_back(k);
    for (const grammar::alternative& a : g_.rules[k].alternatives) {
      for (const grammar::item& it : a.items) {
        if (it.what == grammar::item::kind::rule) {
          if (state_[it.rule] == 1) {
            report_cycle(it);
          } else {
            visit(it.rule);
          }
        }
        // What follows an item that must take a word no longer runs at the rule's start. So a =
        // <x> a is accepted, while a = b a is a cycle when b can be empty.
        if (!takes_nothing(it)) break;
      }
    }
    path_.pop_back();
    state_[k] = 2;
    // Added after all the rules it can run at its start, which gives the order that start_order
    // promises. With s = np vp, where np and vp both begin with a word test, the visits give np,
    // s, vp: s needs only np at its own start.
    g_.start_order.push_back(k);
  }

  void report_cycle(const grammar::item& closing) {
    // The rule has state 1, so it is on the path and the search finds it. If the path is s, a, b
    // and b starts with a, the message shows a -> b -> a and leaves s out.
    const auto from = std::find(path_.begin(), path_.end(), closing.rule);
    std::string way;
    for (auto p = from; p != path_.end(); ++p) way += g_.rules[*p].name + " -> ";
    way += g_.rules[closing.rule].name;
    error(closing.at, "rule '" + g_.rules[closing.rule].name +
                          "' can come back to itself without taking a word: " + way);
  }

  grammar& g_;
  std::vector<grammar_error>& errors_;
  std::vector<int> state_;
  // The rules whose visit is still running, outermost first; just these have state 1.
  std::vector<std::size_t> path_;
};

}  // namespace

std::optional<grammar> read_grammar(std::string_view text, std::string name,
                                    std::vector<grammar_error>& errors) {
  // Must live as long as the reader, which only views it. With one byte for each character, the
  // reader's column count is also a count of characters.
  const std::string cp437 = decode_text_file(text);
  grammar g;
  g.name = std::move(name);
  reader r(cp437, g);
  try {
    r.read_all();
  } catch (const syntax_failure& f) {
    // Only the syntax error is added: the names are not resolved, as the definitions after it were
    // not read and would seem to be undefined.
    errors.push_back(f.error);
    return std::nullopt;
  }
  if (g.rules.empty()) {
    errors.push_back({{1, 1}, "the grammar has no rule (its first rule is the sentence)"});
    return std::nullopt;
  }
  // The caller's list may already hold errors. Only those added from here on decide the result and
  // get sorted.
  const std::size_t first_error = errors.size();
  checker c(g, errors);
  c.resolve(r);
  // Skipped after a name error, because an unresolved item still has rule number 0 and would be
  // followed as a call of the sentence rule.
  if (errors.size() == first_error) c.check_shape();
  if (errors.size() != first_error) {
    // The checks report by kind, so the errors are put in the order of the text here. Errors at
    // the same place keep the order in which they were found.
    std::stable_sort(
        errors.begin() + static_cast<std::ptrdiff_t>(first_error), errors.end(),
        [](const grammar_error& a, const grammar_error& b) { return before(a.at, b.at); });
    return std::nullopt;
  }
  return g;
}

namespace {

// How often one atom succeeds on a word. Class atoms count lexicon entries, and nominal and
// modifier add up three classes: one propio and two sust entries make nominal succeed 3 times.
// Lists, suffixes and literals give 0 or 1.
long atom_times(const grammar& g, const word_test_def::atom& a, const lexicon& lex,
                std::string_view w) {
  using k = word_test_def::atom::kind;
  switch (a.what) {
    case k::word_class:
      return lex.count(a.cls, w);
    case k::nominal:
      return lex.count(word_class::propio, w) + lex.count(word_class::sust, w) +
             lex.count(word_class::pronom, w);
    case k::modifier:
      return lex.count(word_class::art, w) + lex.count(word_class::adj, w) +
             lex.count(word_class::adv, w);
    case k::list: {
      const auto& words = g.lists[a.index].words;
      return std::binary_search(words.begin(), words.end(), w) ? 1 : 0;
    }
    case k::suffix:
      // The length test must come first, since the subtraction would wrap for an ending longer
      // than the word. An ending equal to the whole word passes, and several matching endings
      // still count once.
      for (const std::string& e : g.suffixes[a.index].words)
        if (w.size() >= e.size() && w.substr(w.size() - e.size()) == e) return 1;
      return 0;
    case k::literal:
      return w == a.literal ? 1 : 0;
  }
  return 0;
}

// Splits the first atom's successes by class, so that nominal gives a separate entry for each
// class the word has, in the fixed order propio, sust, pronom. The factor carries the successes of
// the other atoms, and classes with no entry are left out.
void add_first_atom(std::vector<test_success>& out, const grammar& g, const word_test_def::atom& a,
                    const lexicon& lex, std::string_view w, long factor) {
  auto add = [&](std::string_view took, long times) {
    if (times > 0) out.push_back({took, times * factor});
  };
  using k = word_test_def::atom::kind;
  if (a.what == k::nominal) {
    for (const word_class c : {word_class::propio, word_class::sust, word_class::pronom})
      add(class_name(c), lex.count(c, w));
  } else if (a.what == k::modifier) {
    for (const word_class c : {word_class::art, word_class::adj, word_class::adv})
      add(class_name(c), lex.count(c, w));
  } else if (a.what == k::word_class) {
    add(class_name(a.cls), lex.count(a.cls, w));
  } else {
    // The view points into the atom's own string, so the grammar must outlive the successes taken
    // from it.
    add(a.took, atom_times(g, a, lex, w));
  }
}

}  // namespace

std::vector<test_success> grammar::successes(std::size_t t, const lexicon& lex,
                                             std::string_view word) const {
  std::vector<test_success> out;
  for (const auto& factor : tests[t].factors) {
    // The atoms after the first only multiply the count; the first one decides what the word
    // passed as. If the first is sust with 2 entries and the second is a class with 3, the result
    // is one success as sust, 6 times. An atom that fails makes the product 0 and drops the
    // factor.
    long others = 1;
    for (std::size_t k = 1; k < factor.size() && others > 0; ++k)
      others *= atom_times(*this, factor[k], lex, word);
    // Factors do not exclude each other: a word that passes two of them gets the successes of
    // both, in the order in which they are written.
    if (others > 0) add_first_atom(out, *this, factor[0], lex, word, others);
  }
  return out;
}

long grammar::times(std::size_t t, const lexicon& lex, std::string_view word) const {
  long n = 0;
  for (const test_success& s : successes(t, lex, word)) n += s.times;
  return n;
}

std::string error_text(std::string_view file, const grammar_error& e) {
  return std::string(file) + ":" + std::to_string(e.at.line) + ":" + std::to_string(e.at.column) +
         ": " + e.message;
}

}  // namespace zv
