/*
 * Puts numbered errors into words: a fixed Catalan phrase chosen by the number alone and, when
 * memory runs out, an exception whose cause names a limit set on the process.
 */
#include "base/errors.h"

#include <sys/resource.h>

#include <cerrno>
#include <cstring>

#include "grid/cp437.h"

namespace zv {

std::string error_text(int number) {
  switch (number) {
    case error_code::window_too_large:
      return "finestra massa gran"_cp;
    case error_code::outside_window:
      return "posició fora de la finestra"_cp;
    case error_code::no_such_window:
      return "finestra inexistent"_cp;
    case error_code::cannot_open_file:
      return "no puc obrir l'arxiu"_cp;
    case error_code::cannot_create_file:
      return "no puc crear l'arxiu"_cp;
    case error_code::out_of_memory:
      return "memòria insuficient"_cp;
    case error_code::file_too_long:
      return "arxiu massa llarg"_cp;
    case error_code::cannot_write_file:
      return "no puc escriure l'arxiu"_cp;
    case error_code::cannot_delete_file:
      return "no puc esborrar l'arxiu"_cp;
    case error_code::cannot_rename_file:
      return "no puc canviar el nom de l'arxiu"_cp;
    default:
      // The syntax errors are a range, not single cases: 1105 gives the syntax text, while 1110
      // lies past the end and gets the internal error.
      if (is_syntax_error(number)) return "error de sintaxi a l'arxiu"_cp;
      return "error intern"_cp;
  }
}

runtime_error out_of_memory_error() {
  // Built from fixed pieces, small enough that the memory the failed
  // request left is plenty for them.
  const struct {
    int resource;
    const char* what;
    const char* command;
  } limits[] = {{RLIMIT_AS, "address space", "ulimit -v"}, {RLIMIT_DATA, "data", "ulimit -d"}};
  // The first finite limit wins: with both set, only the address space is named.
  for (const auto& l : limits) {
    rlimit limit;
    // `limit` starts uninitialised, so it is read only after the call succeeds. The soft limit is
    // in bytes, shown in KiB: 1073741824 becomes 1048576.
    if (::getrlimit(l.resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
      return runtime_error(error_code::out_of_memory, std::string(l.what) + " limited to " +
                                                          std::to_string(limit.rlim_cur / 1024) +
                                                          " KiB, " + l.command);
  }
  return runtime_error(error_code::out_of_memory, std::strerror(ENOMEM));
}

}  // namespace zv
