#pragma once
// The lexicon: one ordered table of words per word class. Words are stored
// exactly as added (code page 437 bytes, any length, the empty word too);
// duplicates are kept and new words go to the end. Each table keeps an
// index from word to its number of entries, so membership costs the same
// for a million words as for ten.
#include <cstddef>
#include <string>
#include <string_view>

#include "lexicon/word_class.h"

namespace zv {

class lexicon {
 public:
  lexicon();
  ~lexicon();
  lexicon(const lexicon&) = delete;
  lexicon& operator=(const lexicon&) = delete;
  lexicon(lexicon&&) noexcept;
  lexicon& operator=(lexicon&&) noexcept;

  // How many entries of the table of `c` equal `word`: the number of times
  // the membership test succeeds.
  int count(word_class c, std::string_view word) const;
  bool has_word(word_class c, std::string_view word) const { return count(c, word) > 0; }

  // The table of `c` in insertion order: size() entries, word(c, i) each.
  // A word's view stays valid until the next add_fact or clear_facts.
  std::size_t size(word_class c) const;
  std::string_view word(word_class c, std::size_t i) const;
  std::size_t total_size() const;

  // Calls f(word) for every entry of the table of `c`, in table order.
  template <typename F>
  void each_word(word_class c, F&& f) const {
    const std::size_t n = size(c);
    for (std::size_t i = 0; i < n; ++i) f(word(c, i));
  }

  void add_fact(word_class c, std::string_view word);
  void clear_facts();

  // add_fact only appends; the index takes in new entries, all at once,
  // when the table is next searched. This does it now, for a loader whose
  // time should include it.
  void build_index() const;

 private:
  struct impl;
  impl* impl_;
};

}  // namespace zv
