/*
 * Each function here returns at once with a fixed answer and leaves its arguments untouched.
 */
#include "lexicon/word_entry.h"

namespace zv {

bool word_entry_command(console&, lexicon&, line_editor&) { return false; }
void enter_word(console&, lexicon&, line_editor&, int) {}
std::optional<std::string> ask_new_word(console&, line_editor&, const std::string&) {
  return std::nullopt;
}

}  // namespace zv
