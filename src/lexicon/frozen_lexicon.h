#pragma once
// A lexicon that nothing changes any more, for threads to share. A lexicon's
// lookups bring its index up to date with the words added since the last
// one, so they write; a frozen lexicon indexes every word when it is made
// and then gives only the const lexicon, whose lookups find nothing left to
// index and only read. Made from the loaded lexicon, which it takes over:
// no one keeps a handle that could add a word behind the sharers' backs.
#include <utility>

#include "lexicon/lexicon.h"

namespace zv {

class frozen_lexicon {
 public:
  explicit frozen_lexicon(lexicon&& loaded) : words_(std::move(loaded)) { words_.build_index(); }
  frozen_lexicon(const frozen_lexicon&) = delete;
  frozen_lexicon& operator=(const frozen_lexicon&) = delete;

  const lexicon& words() const { return words_; }

 private:
  lexicon words_;
};

}  // namespace zv
