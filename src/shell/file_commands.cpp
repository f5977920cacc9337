/*
 * Answers each file command with false at once, leaving the console and the lexicon untouched.
 */
#include "shell/file_commands.h"

namespace zv {

bool load_command(console&, lexicon&) { return false; }
bool erase_command(console&, lexicon&) { return false; }
bool save_command(console&, const lexicon&) { return false; }
bool edit_command(console&, lexicon&) { return false; }
bool report_load_error(console&, int) { return false; }

}  // namespace zv
