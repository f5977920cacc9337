/*
 * Does nothing: one function answers false, the others return at once.
 */
#include "lexicon/listing.h"

namespace zv {

bool listing_command(console&, const lexicon&) { return false; }
void show_class_words(console&, const lexicon&, int) {}
void wait_any_key(console&) {}

}  // namespace zv
