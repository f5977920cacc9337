#pragma once
// Which words of a sentence a drawing shows. A leaf of the drawn tree
// stands at the screen column of its word, so a word is shown when some
// leaf has its column; the display draws some shapes of phrase as nothing
// (a noun phrase whose head is an article with a one-word complement), and
// their words then have no leaf. The page and `analyse --all` mark such a
// reading with the words its drawing leaves out.
#include <string>
#include <vector>

#include "analysis/tree_display.h"
#include "lexicon/tokenizer.h"

namespace zv {

// Per word (by its column), the leaf drawn over it, or nullptr.
std::vector<const drawn_node*> leaves_by_word(const drawn_node& root,
                                              const std::vector<int>& columns);

// The words (code page 437, in their order) that the drawing does not show.
std::vector<std::string> words_not_drawn(const drawn_node& root, const word_split& split);

}  // namespace zv
