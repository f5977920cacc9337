#pragma once
// A diagnostic screen that shows every keystroke as the PC codes it
// arrives as and the key it decodes to, one line per key, so that a
// terminal's keys can be checked by eye or by a script. Started with
// ZORVALEN_KEY_ECHO=1; the letter "q" ends it.
#include <string>

#include "screens/app.h"
#include "terminal/key_reader.h"
#include "terminal/terminal.h"

namespace zv {

// "fkey(11)", "ctrlpgup", "char(130)": the key's name as the key table
// writes it.
std::string key_name(const key& k);

program_result run_key_echo(terminal& t);

}  // namespace zv
