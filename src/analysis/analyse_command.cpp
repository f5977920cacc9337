/*
 * Fixed answers that ignore their arguments: only sentence_loop returns false, the others true.
 */
#include "analysis/analyse_command.h"

namespace zv {

bool analyse_command(console&, lexicon&, line_editor&) { return true; }
bool sentence_loop(console&, lexicon&, line_editor&) { return false; }
bool analyse_sentence(console&, lexicon&, const std::string&) { return true; }

}  // namespace zv
