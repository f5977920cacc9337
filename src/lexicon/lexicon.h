#pragma once
// The lexicon: one ordered table of words per word class. Words are stored
// exactly as added (code page 437 bytes, any length, the empty word too);
// duplicates are kept and new words go to the end. Each table keeps an
// index from word to its number of entries, so membership costs the same
// for a million words as for ten.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "lexicon/word_class.h"

namespace zv {

class big_block;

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

  // Every change either happens whole or, when memory runs out
  // (std::bad_alloc), leaves the lexicon as it was; an index that could not
  // be brought up to date is built again when next searched.
  void add_fact(word_class c, std::string_view word);
  void clear_facts();

  // For a loader that makes many words where they are kept: room at the
  // end of the table of `c` for up to `words` more words of `bytes` bytes
  // in all, or as many as the table may still hold, for the caller to
  // write (the bytes one word after the other, from `bytes` on; the end of
  // each, as an offset in the whole table, from `ends` on, rising from
  // `base`); then close_run(c, n) adds the first `n` written, as add_fact
  // for each in turn would. Nothing else may change the table in between;
  // a run not closed adds nothing.
  struct word_run {
    char* bytes;
    uint32_t* ends;
    uint32_t base;            // the offset of the first byte of the run in the table
    std::size_t words, room;  // how many words and bytes it has room for
  };
  word_run open_run(word_class c, std::size_t words, std::size_t bytes);
  void close_run(word_class c, std::size_t words);

  // Appends many words to the table of `c` at once, as add_fact for each in
  // turn would: `bytes` holds the words one after the other and `ends` the
  // end of each, counted from the start of `bytes`.
  void append_words(word_class c, std::string_view bytes, std::span<const uint32_t> ends);
  // Room for up to that many more words and bytes in the table of `c`,
  // which may stay unused: memory is taken as it is written, and the
  // table never has to move its words to grow up to there. `likely_words`
  // and `likely_bytes` are how many the caller expects (an estimate, 0
  // when it has none): a part of the table expected to grow large takes
  // huge pages from its start, one expected to stay small keeps small
  // pages while it does.
  void reserve(word_class c, std::size_t words, std::size_t bytes, std::size_t likely_words = 0,
               std::size_t likely_bytes = 0);

  // For a loader that fills a table from several threads: adds `words`
  // entries holding `bytes` bytes in all to the end of the table of `c`
  // and gives where their bytes and their ends go. The caller writes them
  // all, ends as offsets in the whole table (from `base` on, rising),
  // before the table is next used.
  struct appended_space {
    char* bytes;
    uint32_t* ends;
    uint32_t base;  // the offset of the first new byte in the table
  };
  appended_space append_space(word_class c, std::size_t words, std::size_t bytes);

  // Keeps the first `n` entries of the table of `c`: what a loader undoes
  // when it cannot finish adding its words.
  void truncate(word_class c, std::size_t n);
  // Gives back the room that reserve made and the words do not fill: the
  // address space of a large table beyond its words.
  void shrink_to_fit() noexcept;

  // add_fact only appends; the index takes in new entries, all at once,
  // when the table is next searched. This does it now, for a loader whose
  // time should include it.
  void build_index() const;
  // The same with the tables indexed side by side on up to `threads`
  // threads. Tables are independent: no other use of the lexicon may run
  // meanwhile.
  // `spare`, if given, is memory the caller has no more use for, present
  // already: the new indexes take their room from its end, as far as it
  // goes, and their work space from what is left; what they leave of it
  // stays the caller's, its pages given back.
  void build_index(unsigned threads, big_block* spare = nullptr) const;

 private:
  struct impl;
  std::unique_ptr<impl> impl_;
};

}  // namespace zv
