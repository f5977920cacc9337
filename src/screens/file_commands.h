#pragma once
// The commands that move the lexicon between memory and "analisis.len":
// load, erase, save (keeping "analisis.bak") and edit.
#include <functional>

#include "lexicon/lexicon.h"
#include "lexicon/lexicon_file.h"
#include "terminal/console.h"

namespace zv {

bool load_command(console& con, lexicon& lex);
bool erase_command(console& con, lexicon& lex);
bool save_command(console& con, const lexicon& lex);
bool edit_command(console& con, lexicon& lex);
// The report of a load error in window 3: for the syntax errors 1101-1109
// with the bad line and its position, for out of memory (1004) with its
// number (true); nothing for any other number (false).
bool report_load_error(console& con, int error_number, const load_error_position& where);

// Runs `write`, a save of the lexicon file. A write that fails (error
// 1028: a full disk, a lost device) leaves the files as they were; it is
// reported in window 3 and, after a key, the command goes back to the menu
// with the lexicon still in memory (false). Any other error goes on to
// end the program, as before. True when the write was done.
bool save_or_report(console& con, const std::function<void()>& write);

// The start of the load's and the erase's message: window 3 cleared in
// yellow on blue, "UN MOMENT" on its third row, the cursor on the next.
void show_one_moment(console& con);

}  // namespace zv
