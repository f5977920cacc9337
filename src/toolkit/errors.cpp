/*
 * Gives each error number a short Catalan message as code page 437 bytes. The numbers with a case
 * have their own text; the rest fall through to one message for syntax errors or to a general one,
 * so no number is left without text.
 */
#include "toolkit/errors.h"

#include "toolkit/cp437.h"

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
    case error_code::file_too_long:
      return "arxiu massa llarg"_cp;
    case error_code::cannot_write_file:
      return "no puc escriure l'arxiu"_cp;
    case error_code::cannot_delete_file:
      return "no puc esborrar l'arxiu"_cp;
    case error_code::cannot_rename_file:
      return "no puc canviar el nom de l'arxiu"_cp;
    default:
      // Tested only after the cases above, so a number with its own message keeps it.
      if (is_syntax_error(number)) return "error de sintaxi a l'arxiu"_cp;
      return "error intern"_cp;
  }
}

}  // namespace zv
