/*
 * Returns false for every call, without using the console or the string.
 */
#include "shell/text_file_command.h"

namespace zv {

bool show_text_file(console&, const std::string&) { return false; }

}  // namespace zv
