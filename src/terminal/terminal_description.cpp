/*
 * Queries terminfo for two jobs: judging a terminal before it is opened, and collecting the byte
 * strings that later restore it.
 */
#include "terminal/terminal_description.h"

#define NCURSES_NOMACROS
#include <curses.h>
#include <term.h>

namespace zv {
namespace {

// tigetstr answers -1 for a name that is not a string capability and null for an absent one.
bool present(const char* value) {
  return value != nullptr && value != reinterpret_cast<const char*>(-1) && *value != '\0';
}

// tputs hands its callback only the character, so the destination string travels through this
// pointer.
std::string* collected = nullptr;
int collect(int c) {
  collected->push_back(static_cast<char>(c));
  return c;
}

void append_capability(std::string& out, const char* name) {
  const char* value = tigetstr(name);
  if (!present(value)) return;
  collected = &out;
  tputs(value, 1, collect);
  collected = nullptr;
}

}  // namespace

bool can_show_screen(const char* term_type, int fd) {
  int status = 0;
  // With a status pointer given, setupterm returns an error instead of ending the program.
  if (setupterm(term_type, fd, &status) != OK) return true;
  const bool addressing = present(tigetstr("cup"));
  const bool printing = tigetflag("hc") > 0;
  del_curterm(cur_term);
  return addressing && !printing;
}

leaving_sequences leaving_sequences_of_open_terminal() {
  leaving_sequences out;
  append_capability(out.restore, "sgr0");
  append_capability(out.restore, "op");
  append_capability(out.restore, "cnorm");
  append_capability(out.restore, "rmkx");
  if (present(tigetstr("smcup")) && present(tigetstr("rmcup")))
    append_capability(out.restore, "rmcup");
  else
    append_capability(out.clear, "clear");
  out.restore += out.clear;
  return out;
}

}  // namespace zv
